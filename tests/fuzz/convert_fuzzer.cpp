// Fuzzes the whole conversion in memory. The first byte picks the layout (a letter A to F, or
// any other byte modulo six); the rest is the list. For every input it checks what must always
// hold: the run ends in a count or a format error; the output is exactly the records the reader
// gave, each as one CR LF line of tag, comma and quoted description; no field holds an LF, a
// zero byte or more than a line; the block sizes of either side change nothing; a list that
// opens with a UTF-16 mark, or with two ASCII characters in UTF-16 without one, converts exactly
// as its UTF-8 decoding does, and any other list with a UTF-8 mark put before it exactly as
// without; every path, the fast ones included, converts alike; and quillon-probe reads the list
// as each layout's conversion does.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "driver/conversion.h"
#include "probe/probe.h"
#include "probe/verdict.h"
#include "reader/record_reader.h"
#include "support/encodings.h"
#include "support/memory_io.h"
#include "support/read_records.h"

namespace {

using quillon::InputFormat;
using quillon::RunEnd;
using quillon_test::MemorySink;
using quillon_test::MemorySource;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

void check(bool holds, const char* what) {
  if (!holds) fail(what);
}

void check_field(std::string_view field, bool trimmed) {
  check(field.size() <= quillon::kLineLimit, "a field is longer than a line");
  check(field.find('\n') == std::string_view::npos, "a field holds an LF");
  check(field.find('\0') == std::string_view::npos, "a field holds a zero byte");
  check(!trimmed || field.size() != 1, "a trimmed field kept a single byte");
  check(field.empty() || (field.front() != ' ' && field.back() != ' '), "a field kept a space");
}

// Larger than any input the fuzzer makes by default, yet cheap to set up on every run.
constexpr std::size_t kLargeBlock = 1 << 14;

InputFormat pick_layout(std::uint8_t byte) {
  if (byte >= 'A' && byte <= 'F') return static_cast<InputFormat>(byte);
  return static_cast<InputFormat>('A' + byte % 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const InputFormat format = pick_layout(data[0]);
  const std::string_view list(reinterpret_cast<const char*>(data + 1), size - 1);

  // The reader on its own: what the output must be made of.
  const quillon_test::RecordsRead read = quillon_test::read_records(format, list, kLargeBlock);
  for (std::size_t i = 0; i < read.tags.size(); ++i) {
    check_field(read.tags[i], format != InputFormat::B);  // B keeps its tag as found
    check_field(read.descriptions[i], true);
  }
  const std::string& expected = read.output;
  const auto records = static_cast<std::int64_t>(read.tags.size());
  check(read.end != quillon::ReadResult::ReadError, "a read error from memory");
  check(format != InputFormat::F || read.end == quillon::ReadResult::EndOfInput,
        "layout F reported a format error");
  check(read.line_counter >= 1, "the end was found without a read");
  check(static_cast<std::size_t>(read.line_counter) <= list.size() + 1, "more lines than bytes");

  // The conversion, with large blocks, and with tiny blocks read and short, interrupted writes.
  MemorySource large_source{list};
  MemorySink large_sink;
  const quillon::Conversion first = quillon_test::convert_in_memory(
      format, large_source, large_sink, kLargeBlock, quillon::kLongestOutputLine);
  const std::string& large = large_sink.bytes;
  MemorySource tiny_source{.bytes = list, .most_per_read = 1u + data[0] % 3};
  MemorySink tiny_sink{.most_per_write = 1u + data[0] % 5, .interrupt = (data[0] & 1) != 0};
  const quillon::Conversion second = quillon_test::convert_in_memory(
      format, tiny_source, tiny_sink, 1 + data[0] % 7, quillon::kLongestOutputLine);

  check(first.end == RunEnd::Converted || first.end == RunEnd::FormatError,
        "the run ended in something other than a count or a format error");
  check((first.end == RunEnd::Converted) == (read.end == quillon::ReadResult::EndOfInput),
        "the run and the reader disagree on how it ended");
  check(first.records_written == records, "the count is not the number of records");
  check(first.line_counter == read.line_counter, "the error line differs");
  check(large == expected, "the output is not the records read");
  check(tiny_sink.bytes == large, "block sizes changed the output");
  check(second.end == first.end && second.records_written == first.records_written &&
            second.line_counter == first.line_counter,
        "block sizes changed the result");

  // The decoded twin: a UTF-16 list against the reference decoding of it, after a UTF-8 mark so
  // that text opening with U+FEFF keeps it; any other list against itself after a UTF-8 mark.
  // A list without a mark is UTF-16 when it opens with two ASCII characters and their zero bytes.
  const auto ascii = [&](std::size_t at) {
    const auto byte = static_cast<unsigned char>(list[at]);
    return byte > 0 && byte <= 0x7F;
  };
  const bool unmarked = list.size() >= 4 && !list.starts_with("\xFF\xFE") &&
                        !list.starts_with("\xFE\xFF") &&
                        ((ascii(0) && list[1] == 0 && ascii(2) && list[3] == 0) ||
                         (list[0] == 0 && ascii(1) && list[2] == 0 && ascii(3)));
  const bool little = list.starts_with("\xFF\xFE") || (unmarked && list[1] == 0);
  const bool big = list.starts_with("\xFE\xFF") || (unmarked && list[0] == 0);
  const std::string twin = "\xEF\xBB\xBF" + (little || big ? quillon_test::utf16_to_utf8(
                                                                 list.substr(unmarked ? 0 : 2), big)
                                                           : std::string(list));
  if (!list.starts_with("\xEF\xBB\xBF")) {
    std::string twin_output;
    const quillon::Conversion third =
        quillon_test::convert_in_memory(format, twin, twin_output, 1 + data[0] % 7);
    check(twin_output == large && third.end == first.end &&
              third.records_written == first.records_written &&
              third.line_counter == first.line_counter,
          little || big ? "UTF-16 converts unlike its UTF-8 decoding"
                        : "a UTF-8 mark changed the result");
  }

  // Every way (the fast one where this processor has it) converts alike, with blocks large
  // enough for the fast ones to take lines, and ends that fall anywhere.
  const std::string differences = quillon_test::differences_between_ways(
      format, list, 128 + 4 * std::size_t{data[0]}, quillon::kLongestOutputLine + data[0]);
  if (!differences.empty()) {
    std::fprintf(stderr, "%s\n", differences.c_str());
    fail("the ways convert differently");
  }

  // quillon-probe reads the list as each layout's conversion does: how it ends, where, and the
  // areas before; and it never names a layout that ends in a format error.
  {
    MemorySource probe_source{.bytes = list, .most_per_read = 1u + data[0] % 3};
    std::vector<char> buffer(quillon::line_source_buffer_size(1 + data[0] % 7));
    quillon::LineSource lines;
    quillon_test::open_memory_lines(lines, probe_source, buffer);
    quillon::ListFindings findings;
    quillon::probe_lines(lines, findings);
    for (std::size_t i = 0; i < quillon::kLayoutCount; ++i) {
      std::string output;
      const quillon::Conversion conversion =
          quillon_test::convert_in_memory(quillon::kLayouts[i], list, output);
      const quillon::LayoutFindings& found = findings.layouts[i];
      check(found.areas == conversion.records_written, "the probe counts other areas");
      check((found.end == quillon::ReadResult::EndOfInput) == (conversion.end == RunEnd::Converted),
            "the probe ends otherwise than the conversion");
      check(found.end != quillon::ReadResult::FormatError ||
                found.error_line == conversion.line_counter,
            "the probe finds the format error in another line");
    }
    const quillon::Verdict verdict = quillon::decide(findings);
    check(verdict.kind != quillon::VerdictKind::Named ||
              findings.layouts[quillon::layout_index(verdict.layout)].end ==
                  quillon::ReadResult::EndOfInput,
          "the probe names a layout that ends in a format error");
  }

  std::size_t line_ends = 0;
  for (std::size_t at = 0; (at = large.find('\n', at)) != std::string::npos; ++at) {
    check(at > 0 && large[at - 1] == '\r', "an LF without its CR");
    ++line_ends;
  }
  check(line_ends == static_cast<std::size_t>(records), "not one line end per record");
  return 0;
}
