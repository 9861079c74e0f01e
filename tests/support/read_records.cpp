/*
 * Drains a record reader over a list in memory and keeps each result in several forms, so that a
 * conversion can be held against them.
 */
#include "support/read_records.h"

#include "support/memory_io.h"

namespace quillon_test {

RecordsRead read_records(quillon::InputFormat format, std::string_view list, std::size_t block_size,
                         bool past_format_errors) {
  MemorySource source{list};
  MemoryReader memory;
  open_memory_reader(memory, format, source, block_size);
  quillon::RecordReader& reader = memory.reader;
  RecordsRead read;
  for (;;) {
    const quillon::ReadResult result = quillon::read_next_record(reader);
    // Taken after every result, so the last value stands when the reading ends.
    read.line_counter = reader.lines.line_counter;
    if (result == quillon::ReadResult::Record) {
      // Copied out before the reader is asked for its next record.
      const std::string tag(reader.record.areatag);
      const std::string description(reader.record.areadescription);
      read.results.push_back(tag + "|" + description);
      // TAG1 with Pump gives TAG1,"Pump" and CR LF.
      read.output += tag + ",\"" + description + "\"\r\n";
      read.tags.push_back(tag);
      read.descriptions.push_back(description);
      continue;
    }
    if (result == quillon::ReadResult::FormatError) {
      read.results.push_back("error " + std::to_string(reader.lines.line_counter));
      // Otherwise the error is both the last entry in `results` and the `end`.
      if (past_format_errors) continue;
    }
    read.end = result;
    return read;
  }
}

}  // namespace quillon_test
