#pragma once

// Everything the page takes from quillon-probe, in one place: the probe's findings and verdict on
// a list, as the page's own JSON, and the probe's doubts about each line as one layout reads it.
// The rest of the page knows only these functions and that JSON.

#include <cstdint>
#include <string>
#include <string_view>

#include "reader/record_reader.h"

namespace quillon {

/// The probe's findings and verdict on the list in the file `path`, as JSON:
///   {"lines", "encoding", "binary", "verdict": {"kind", "layout", "other", "same", "reason",
///    "status"}, "layouts": [{"layout", "end", "error_line", "areas", "passed_over", "doubtful",
///    "doubts": [{"kind", "count", "lines"}]}], "doubt_words": [...]}
/// with "kind" one of named (a layout named, whose conversion may have doubts or a line that
/// breaks it: "status" and "reason" tell), ambiguous, none, unreadable, and "status" the probe's
/// exit status.
std::string probe_facts(const char* path);

/// The probe's doubts about one layout's lines, line by line, as its pass over the list finds
/// them; one bit a kind of doubt, bit N for the Nth of "doubt_words".
struct LineDoubts {
  InputFormat format = InputFormat::None;
  std::int64_t areas = 0;
  bool after_record = false;   // the line before completed a record
  std::uint32_t tag_line = 0;  // layout B: the doubts its tag line brings to its record
  bool previous_cut = false;   // the line before was cut at the line limit
};

/// Whether `line` is a piece of a line over the limit: cut itself, or the rest of one cut.
bool note_piece(LineDoubts& doubts, std::string_view line);

/// The doubts about `line`, which the layout took with `effect`, `record` holding what it made;
/// `piece` from note_piece. Call for every line the layout takes, in order.
std::uint32_t line_doubts(LineDoubts& doubts, LineEffect effect, const AreaRecord& record,
                          std::string_view line, bool piece);

}  // namespace quillon
