#pragma once

// quillon-probe's verdict: which layout the list is in, weighed from what each layout would make
// of it. A layout that ends in a format error or a failed read is never named.

#include <cstdint>
#include <string>

#include "probe/probe.h"

namespace quillon {

enum class VerdictKind {
  Named,       // one layout fits best                        exit 0
  NoneFits,    // none converts areas with tags, or binary    exit 2
  Unreadable,  // the list cannot be read                     exit 3
  Ambiguous,   // two layouts fit alike, with other outputs    exit 6
};

struct Verdict {
  VerdictKind kind = VerdictKind::NoneFits;
  InputFormat layout = InputFormat::None;  // Named: the layout; Ambiguous: the first of two
  InputFormat other = InputFormat::None;   // Ambiguous: the second
  /// Named: the other layouts whose output is the same (bit N for kLayouts[N]).
  std::uint8_t same_output = 0;
  /// Why, for NoneFits, Unreadable and Ambiguous; for Named, a warning when most of its areas
  /// are doubtful.
  std::string reason;
};

/// A list looks binary when many of its lines hold a zero byte or many of its bytes are
/// controls.
bool looks_binary(const ListFindings& findings);

Verdict decide(const ListFindings& findings);

/// The process exit code that reports `kind`.
int probe_exit_code(VerdictKind kind);

}  // namespace quillon
