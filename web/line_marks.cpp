/*
 * Reads a list to its end through the line source and keeps each line's text, mark and doubts.
 * mark_lines gives a line to take_line first and then to line_doubts, which needs the record
 * take_line has just filled. After a format error the remaining lines are still copied, but marked
 * kNotReached with no doubts.
 */
#include "web/line_marks.h"

#include "platform/files.h"
#include "web/probe_view.h"

namespace quillon {

namespace {

alignas(64) char input_buffer[line_source_buffer_size(kDefaultBlockSize)];

}  // namespace

bool mark_lines(const char* path, InputFormat format, LineMarks& marks) {
  marks = LineMarks{};
  int fd = open_list_file(path);
  if (fd < 0) return false;
  LineSource lines;
  open_line_source(lines, read_from_fd, &fd, input_buffer);
  LayoutReader layout;
  layout.format = format;
  LineDoubts doubts;
  doubts.format = format;
  bool reading = true;
  std::string_view line;
  for (;;) {
    // Taken before the read, so that a rise from 4 to 5 during it is put down to this line.
    const std::int64_t cut_at_zero = lines.lines_cut_at_zero;
    const LineStatus status = next_input_line(lines, line);
    if (status == LineStatus::ReadError) {
      // The lines read before the failure stay in marks, and the result is still true.
      marks.read_failed = true;
      break;
    }
    if (status == LineStatus::EndOfInput) {
      // Asked only when no line broke the layout, so at most one format error is reported.
      if (reading && end_of_lines(layout) == ReadResult::FormatError) {
        marks.end_error_line = lines.line_counter;
      }
      break;
    }
    marks.text.insert(marks.text.end(), line.begin(), line.end());
    // One past the line's last byte: "ab\n" and then "c" give 3 and 4.
    marks.ends.push_back(static_cast<std::uint32_t>(marks.text.size()));
    const bool piece = note_piece(doubts, line);
    std::uint8_t mark = kNotReached;
    std::uint32_t found = 0;
    if (reading) {
      const LineEffect effect = take_line(layout, line);
      found = line_doubts(doubts, effect, layout.record, line, piece);
      switch (effect) {
        case LineEffect::PassedOver:
          mark = kPassedOver;
          break;
        case LineEffect::TagLine:
          mark = kTagLine;
          break;
        case LineEffect::Record:
          mark = kArea;
          break;
        case LineEffect::FormatError:
          mark = kBreaks;
          reading = false;
          break;
      }
    }
    if (lines.lines_cut_at_zero != cut_at_zero) mark |= kCutAtZero;
    if (piece) mark |= kPiece;
    marks.marks.push_back(mark);
    marks.doubts.push_back(found);
  }
  close_file(fd);
  return true;
}

}  // namespace quillon
