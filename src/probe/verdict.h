#pragma once

// quillon-probe's verdict: which layout the list is in, weighed from what each layout would make
// of the whole list, and whether a conversion in it can be trusted: it converts the whole list
// and nothing says it loses or invents anything.

#include <cstdint>
#include <string>

#include "probe/probe.h"

namespace quillon {

enum class VerdictKind {
  Named,       // the layout converts the whole list, and no doubt says it loses anything  exit 0
  NoneFits,    // no layout reads a list: no area with a tag, text that is no list, binary  exit 2
  Unreadable,  // the list cannot be read                                                   exit 3
  Doubtful,    // the layout converts the whole list, but doubts say it loses or invents    exit 4
  Broken,      // the list is in the layout but for a line that breaks it                   exit 5
  Ambiguous,   // two layouts fit alike, with other outputs                                 exit 6
};

struct Verdict {
  VerdictKind kind = VerdictKind::NoneFits;
  /// Named, Doubtful and Broken: the layout (none for a list whose lines run together at their
  /// CRs, which is Doubtful); Ambiguous: the first of two.
  InputFormat layout = InputFormat::None;
  InputFormat other = InputFormat::None;  // Ambiguous: the second
  /// Named and Doubtful: the other layouts whose output is the same (bit N for kLayouts[N]).
  std::uint8_t same_output = 0;
  /// Broken: the line that breaks the layout, where its conversion stops.
  std::int64_t line = 0;
  /// Why, for every kind but Named: the doubts, the line's fault, where two outputs part, or why
  /// no layout fits.
  std::string reason;
};

/// A list looks binary when many of its lines hold a zero byte, or when control bytes are more
/// than one in a hundred of its first bytes and stand in most of its first lines: a heading in
/// colour or with glyphs of code page 437 holds a few in a line or two.
bool looks_binary(const ListFindings& findings);

Verdict decide(const ListFindings& findings);

/// The process exit code that reports `kind`.
int probe_exit_code(VerdictKind kind);

}  // namespace quillon
