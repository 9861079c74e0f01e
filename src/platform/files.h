#pragma once

// The program's two files, opened alike on every platform: in binary mode, since the text-mode
// rules on both sides are the program's own, and without denying other readers and writers; and
// the signals that would otherwise end a run in the middle of a record. files_posix.cpp and
// files_windows.cpp each hold one platform's side.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/byte_io.h"

namespace quillon {

/// What tells one file from another: its device and inode (its volume and file index on
/// Windows), and whether it is a regular file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool regular = false;
};

/// True when `named` is the regular file `open`. Only a regular file can be truncated under a
/// run that reads or writes it; a terminal, a pipe or a device named twice is no such danger.
constexpr bool is_same_regular_file(const FileIdentity& open, const FileIdentity& named) {
  return open.regular && open.device == named.device && open.index == named.index;
}

/// Opens `name` for reading; a directory cannot be read as a list. Returns -1 on failure.
int open_list_file(const char* name);

/// Standard input as a list to read (in binary mode on Windows); -1 when it is a directory or
/// closed.
int standard_input_list();

/// Whether a name leads to a regular file already open: it does not, it does, or no one can tell,
/// since a status call failed for another reason than the name leading nowhere. A file that might
/// be either is not opened for writing.
enum class SameFile { No, Yes, Unknown };

/// Opens `name` as open_list_file does. Returns -1 on failure. Sets `output_is_input` to Yes when
/// the input is a regular file and `output_name`, under whatever spelling or link, leads to it;
/// opens nothing for writing.
int open_input_file(const char* name, const char* output_name, SameFile& output_is_input);

/// Yes when standard output is a regular file and `name`, under whatever spelling or link, leads
/// to it: writing there would put the messages over the records.
SameFile same_as_standard_output(const char* name);

/// Creates `name`, or truncates it if it exists, for writing. Returns -1 on failure.
int create_output_file(const char* name);

/// Closes `fd`. Returns false when the close reported a failure.
bool close_file(int fd);

/// A ReadBytes over a file descriptor; `context` points at the int descriptor. An interrupted
/// read is made again.
std::ptrdiff_t read_from_fd(void* context, char* buffer, std::size_t size);
static_assert(std::is_same_v<decltype(&read_from_fd), ReadBytes>);

/// A WriteSome onto a file descriptor; `context` points at the int descriptor. A short or an
/// interrupted write is left to the writer.
std::ptrdiff_t write_to_fd(void* context, const char* data, std::size_t size);
static_assert(std::is_same_v<decltype(&write_to_fd), WriteSome>);

/// True when standard output is a terminal (a console window on Windows).
bool console_is_terminal();

/// Lets a write into a pipe whose reader has gone, or past the file-size limit, fail with an
/// error the run reports, rather than end the process by a signal.
void ignore_write_signals();

/// Catches an interrupt (SIGINT, SIGTERM or SIGHUP; Ctrl-C or Ctrl-Break on Windows), unless the
/// process was started with it ignored, so that the run ends with whole records: once it has
/// come, read_from_fd fails, as a failed read ends a run after the lines read before it, and the
/// output is written and closed as after any read error. A second interrupt of the same kind
/// ends the process at once.
void catch_interrupts();

/// The interrupt caught so far, or 0.
int caught_interrupt();

/// Ends the process by `interrupt` as if it had never been caught, so that the caller sees it
/// killed by it.
[[noreturn]] void end_by_interrupt(int interrupt);

}  // namespace quillon
