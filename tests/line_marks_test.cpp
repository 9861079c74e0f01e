// The web page's marks of a list's lines (web/line_marks.h) against quillon-probe's findings:
// for every list of the fuzzer's corpus and every example, in each layout, the lines marked with
// each doubt are as many as the probe counts and begin with the lines it names, the areas and the
// lines passed over are as many, and the line that breaks the conversion is the probe's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe/probe.h"
#include "run_quillon.h"
#include "support/memory_io.h"
#include "web/line_marks.h"

namespace {

using quillon::LineMarks;
using namespace quillon_test;

quillon::ListFindings probe_text(std::string_view list) {
  MemorySource memory{list};
  std::vector<char> buffer(quillon::line_source_buffer_size(4096));
  quillon::LineSource lines;
  open_memory_lines(lines, memory, buffer);
  quillon::ListFindings findings;
  quillon::probe_lines(lines, findings);
  return findings;
}

TEST(LineMarks, AgreeWithTheProbe) {
  std::vector<fs::path> lists;
  for (const fs::path& folder :
       {fs::path(QUILLON_SOURCE_DIR) / "tests/fuzz/corpus", fs::path(QUILLON_EXAMPLES)}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() != ".eco") lists.push_back(entry.path());
    }
  }
  ASSERT_GT(lists.size(), 20u);
  for (const fs::path& list : lists) {
    const quillon::ListFindings findings = probe_text(read_file(list));
    for (std::size_t i = 0; i < quillon::kLayoutCount; ++i) {
      const quillon::InputFormat layout = quillon::kLayouts[i];
      SCOPED_TRACE(list.filename().string() + " in layout " + static_cast<char>(layout));
      const quillon::LayoutFindings& found = findings.layouts[i];
      LineMarks marks;
      ASSERT_TRUE(quillon::mark_lines(list.string().c_str(), layout, marks));
      ASSERT_EQ(static_cast<std::int64_t>(marks.marks.size()), findings.lines);

      std::int64_t areas = 0, passed_over = 0, breaks = marks.end_error_line;
      std::array<quillon::FoundLines, quillon::kDoubtKinds> doubts{};
      for (std::size_t line = 0; line < marks.marks.size(); ++line) {
        const auto number = static_cast<std::int64_t>(line + 1);
        switch (marks.marks[line] & 0x0f) {
          case quillon::kArea:
            ++areas;
            break;
          case quillon::kPassedOver:
            ++passed_over;
            break;
          case quillon::kBreaks:
            breaks = number;
            break;
        }
        for (std::size_t kind = 0; kind < quillon::kDoubtKinds; ++kind) {
          if ((marks.doubts[line] >> kind & 1) != 0) quillon::add_line(doubts[kind], number);
        }
      }
      EXPECT_EQ(areas, found.areas);
      EXPECT_EQ(passed_over, found.passed_over);
      EXPECT_EQ(breaks, found.end == quillon::ReadResult::FormatError ? found.error_line : 0);
      for (std::size_t kind = 0; kind < quillon::kDoubtKinds; ++kind) {
        EXPECT_EQ(doubts[kind].count, found.doubts[kind].count) << "doubt " << kind;
        EXPECT_EQ(doubts[kind].first, found.doubts[kind].first) << "doubt " << kind;
      }
    }
  }
}

}  // namespace
