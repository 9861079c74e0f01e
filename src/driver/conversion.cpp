#include "driver/conversion.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "driver/files.h"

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

[[noreturn]] void finish(ExitCode code) {
  std::fflush(stdout);
  std::exit(code);
}

[[noreturn]] void conversion_aborted(ExitCode code) {
  std::fputs("Conversion aborted!\n", stdout);
  finish(code);
}

}  // namespace

Conversion convert_records(RecordReader& reader, OutputWriter& out) {
  Conversion conversion;
  for (;;) {
    const ReadResult result = read_next_record(reader);
    if (result != ReadResult::Record) {
      conversion.end = result == ReadResult::EndOfInput  ? ConversionEnd::Converted
                       : result == ReadResult::ReadError ? ConversionEnd::ReadError
                                                         : ConversionEnd::FormatError;
      break;
    }
    ++conversion.records_written;
    if (!write_record(out, reader.record)) {
      conversion.end = ConversionEnd::WriteError;
      break;
    }
  }
  conversion.line_counter = reader.lines.line_counter;
  if (!flush_output(out) && conversion.end != ConversionEnd::ReadError) {
    conversion.end = ConversionEnd::WriteError;
  }
  return conversion;
}

Conversion convert_in_memory(InputFormat format, std::string_view input, std::string& output,
                             std::size_t block_size, std::size_t output_buffer_size) {
  MemoryInput memory{input};
  RecordReader reader;
  reader.format = format;
  open_line_source(reader.lines, read_from_memory, &memory, block_size);
  OutputWriter out;
  open_output_writer(out, write_to_string, &output, output_buffer_size);
  return convert_records(reader, out);
}

void run_conversion(int argc, char** argv) {
  std::fputs(kBanner, stdout);
  if (argc != 4) {
    std::fputs(kUsage, stdout);
    finish(kExitUsage);
  }
  const InputFormat format = select_format(argv[1]);
  if (format == InputFormat::None) {
    std::fputs("Unknown Format specifier!\n", stdout);
    finish(kExitUnknownFormat);
  }
  const char* input_name = argv[2];
  const char* output_name = argv[3];

  int input_fd = open_input_file(input_name);
  if (input_fd < 0) {
    std::printf("Cannot open input file <%s> for reading\n", input_name);
    finish(kExitInputFailed);
  }
  // Opening the output would truncate the very file about to be read.
  if (is_same_file(output_name, input_fd)) {
    std::printf("Output file <%s> is the input file\n", output_name);
    close_file(input_fd);
    finish(kExitOutputFailed);
  }
  int output_fd = create_output_file(output_name);
  if (output_fd < 0) {
    std::printf("Cannot open ouput file <%s> for writing\n", output_name);
    close_file(input_fd);
    finish(kExitOutputFailed);
  }

  RecordReader reader;
  reader.format = format;
  open_line_source(reader.lines, read_from_fd, &input_fd);
  OutputWriter out;
  open_output_writer(out, write_to_fd, &output_fd);
  Conversion conversion = convert_records(reader, out);

  // Both files are closed before anything is reported, so that a failure that shows only at the
  // close is reported as such, however little was written.
  close_file(input_fd);
  if (!close_file(output_fd) && conversion.end != ConversionEnd::ReadError) {
    conversion.end = ConversionEnd::WriteError;
  }

  switch (conversion.end) {
    case ConversionEnd::Converted:
      std::fputs("Conversion successfully\n", stdout);
      std::printf("%" PRId64 " Areas written to Output File\n", conversion.records_written);
      finish(kExitSuccess);
    case ConversionEnd::FormatError:
      std::printf("Format error in line %" PRId64 "\n", conversion.line_counter);
      conversion_aborted(kExitFormatError);
    case ConversionEnd::ReadError:
      std::printf("Error reading input file <%s>\n", input_name);
      conversion_aborted(kExitInputFailed);
    case ConversionEnd::WriteError:
      std::printf("Error writing output file <%s>\n", output_name);
      conversion_aborted(kExitOutputFailed);
  }
  finish(kExitOutputFailed);
}

}  // namespace quillon
