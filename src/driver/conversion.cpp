#include "driver/conversion.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"

namespace quillon {

namespace {

constexpr const char* kBanner = "QUORVEX ECHOLIST CONVERTER TOOL V1.1\n";

constexpr const char* kUsage =
    "Usage:   quillon FORMAT INPUTFILE OUTPUTFILE\n"
    "example: quillon A c:\\tmp\\input.eco d:\\point\\output.eco\n"
    "Output will be in VORLIX Format:\n\n"
    "Supported Formats:\n"
    "==================\n\n"
    "Format 'A':\n"
    "areatag ........ areadescription\n\n"
    "Format 'B':\n"
    "areatag\n"
    " areadescription\n\n"
    "Format 'C':\n"
    "areatag         \"areadescription\"\n\n"
    "Format 'D':\n"
    "\"areatag\",\"areadescription\"\n\n"
    "Format 'E':\n"
    "\"areatag\",areadescription\n\n"
    "Format 'F':\n"
    "[*] areatag ..... areadescription\n";

// The run's buffers, in static storage: nothing is allocated, and a page is touched only when
// the input or the output first reaches it. The console's is large enough for any message but
// one that quotes a very long file name, which stdio then writes in more than one go.
alignas(64) char input_buffer[line_source_buffer_size(kDefaultBlockSize)];
alignas(64) char output_buffer[kDefaultOutputBufferSize];
char console_buffer[4096];

RunEnd end_of_reading(ReadResult result) {
  switch (result) {
    case ReadResult::EndOfInput:
      return RunEnd::Converted;
    case ReadResult::ReadError:
      return RunEnd::ReadError;
    case ReadResult::FormatError:
    case ReadResult::Record:  // not an end; convert_records never asks
      break;
  }
  return RunEnd::FormatError;
}

// Opens both files, converts, and closes both; the output is closed before the caller reports,
// so that a failure that shows only at the close is reported as such, however little was
// written.
Conversion convert_files(InputFormat format, const char* input_name, const char* output_name) {
  Conversion conversion;
  SameFile output_is_input = SameFile::No;
  int input_fd = open_input_file(input_name, output_name, output_is_input);
  if (input_fd < 0) {
    conversion.end = RunEnd::InputNotOpened;
    return conversion;
  }
  // Opening the output would truncate the very file about to be read.
  if (output_is_input == SameFile::Yes) {
    close_file(input_fd);
    conversion.end = RunEnd::OutputIsInput;
    return conversion;
  }
  // The messages would go over the records, each through its own offset.
  const SameFile output_is_console = same_as_standard_output(output_name);
  if (output_is_console == SameFile::Yes) {
    close_file(input_fd);
    conversion.end = RunEnd::OutputIsConsole;
    return conversion;
  }
  // A file that might be either is not truncated on a guess.
  if (output_is_input == SameFile::Unknown || output_is_console == SameFile::Unknown) {
    close_file(input_fd);
    conversion.end = RunEnd::OutputNotOpened;
    return conversion;
  }
  int output_fd = create_output_file(output_name);
  if (output_fd < 0) {
    close_file(input_fd);
    conversion.end = RunEnd::OutputNotOpened;
    return conversion;
  }

  RecordReader reader;
  reader.format = format;
  open_line_source(reader.lines, read_from_fd, &input_fd, input_buffer);
  OutputWriter out;
  open_output_writer(out, write_to_fd, &output_fd, output_buffer);
  conversion = convert_records(reader, out, fastest_way());

  close_file(input_fd);
  if (!close_file(output_fd)) conversion.end = RunEnd::WriteError;
  return conversion;
}

void report(const Conversion& conversion, const char* input_name, const char* output_name) {
  switch (conversion.end) {
    case RunEnd::Converted:
      std::fputs("Conversion successfully\n", stdout);
      std::printf("%" PRId64 " Areas written to Output File\n", conversion.records_written);
      return;
    case RunEnd::Usage:
      std::fputs(kUsage, stdout);
      return;
    case RunEnd::UnknownFormat:
      std::fputs("Unknown Format specifier!\n", stdout);
      return;
    case RunEnd::InputNotOpened:
      std::printf("Cannot open input file <%s> for reading\n", input_name);
      return;
    case RunEnd::ReadError:
      std::printf("Error reading input file <%s>\nConversion aborted!\n", input_name);
      return;
    case RunEnd::OutputNotOpened:
      // "ouput" is the message's historical spelling: scripts that call the program match it.
      std::printf("Cannot open ouput file <%s> for writing\n", output_name);
      return;
    case RunEnd::OutputIsInput:
      std::printf("Output file <%s> is the input file\n", output_name);
      return;
    case RunEnd::OutputIsConsole:
      std::printf("Output file <%s> is the standard output\n", output_name);
      return;
    case RunEnd::WriteError:
      std::printf("Error writing output file <%s>\nConversion aborted!\n", output_name);
      return;
    case RunEnd::FormatError:
      std::printf("Format error in line %" PRId64 "\nConversion aborted!\n",
                  conversion.line_counter);
      return;
  }
}

}  // namespace

int run_exit_code(RunEnd end) {
  switch (end) {
    case RunEnd::Converted:
      return 0;
    case RunEnd::Usage:
      return 1;
    case RunEnd::UnknownFormat:
      return 2;
    case RunEnd::InputNotOpened:
    case RunEnd::ReadError:
      return 3;
    case RunEnd::OutputNotOpened:
    case RunEnd::OutputIsInput:
    case RunEnd::OutputIsConsole:
    case RunEnd::WriteError:
      return 4;
    case RunEnd::FormatError:
      return 5;
  }
  return 4;  // every end is named above; this only quiets the compiler
}

Conversion convert_records(RecordReader& reader, OutputWriter& out, Way way) {
  Conversion conversion;
  FastWay fast{.way = way};
  reader.lines.decode = utf16_decoder_of(way);
  for (;;) {
    // The plain lines the fast way, then one record (or the end) the general way.
    convert_lines_fast(fast, reader, out, conversion.records_written);
    const ReadResult result = read_next_record(reader);
    if (result != ReadResult::Record) {
      conversion.end = end_of_reading(result);
      break;
    }
    ++conversion.records_written;
    if (!write_record(out, reader.record)) {
      conversion.end = RunEnd::WriteError;
      break;
    }
  }
  conversion.line_counter = reader.lines.line_counter;
  // A write failure wins over a read error met in the same run, so the answer never depends on
  // whether the buffer happened to fill before the read failed.
  if (!flush_output(out)) conversion.end = RunEnd::WriteError;
  return conversion;
}

void run_conversion(int argc, char** argv) {
  ignore_write_signals();
  catch_interrupts();
  // On a terminal each message shows as it is printed, the banner at once; into a file or a pipe
  // the console text goes out in one write at the end, from a buffer of the program's own.
  std::setvbuf(stdout, console_buffer, console_is_terminal() ? _IOLBF : _IOFBF,
               sizeof console_buffer);
  std::fputs(kBanner, stdout);
  const char* input_name = argc == 4 ? argv[2] : "";
  const char* output_name = argc == 4 ? argv[3] : "";
  Conversion conversion;
  if (argc != 4) {
    conversion.end = RunEnd::Usage;
  } else if (const InputFormat format = select_format(argv[1]); format == InputFormat::None) {
    conversion.end = RunEnd::UnknownFormat;
  } else {
    conversion = convert_files(format, input_name, output_name);
  }
  // An interrupted run has written and closed what it converted, whole records only, and ends
  // by the interrupt, with no report of its own.
  if (const int interrupt = caught_interrupt(); interrupt != 0) {
    std::fflush(stdout);
    end_by_interrupt(interrupt);
  }
  report(conversion, input_name, output_name);
  // A console that cannot be written changes nothing: the exit code reports the conversion.
  std::fflush(stdout);
  std::exit(run_exit_code(conversion.end));
}

}  // namespace quillon
