#pragma once

// The program's two files, opened alike on every platform: in binary mode, since the text-mode
// rules on both sides are the program's own, and without denying other readers and writers.
// files_posix.cpp and files_windows.cpp each hold one platform's side.

#include <cstddef>

namespace quillon {

/// Opens `name` for reading; a directory cannot be read as a list. Returns -1 on failure. Sets
/// `output_is_input` when the input is a regular file and `output_name`, under whatever
/// spelling or link, leads to it; opens nothing for writing.
int open_input_file(const char* name, const char* output_name, bool& output_is_input);

/// Creates `name`, or truncates it if it exists, for writing. Returns -1 on failure.
int create_output_file(const char* name);

/// Closes `fd`. Returns false when the close reported a failure.
bool close_file(int fd);

/// A ReadBytes over a file descriptor; `context` points at the int descriptor. An interrupted
/// read is made again.
std::ptrdiff_t read_from_fd(void* context, char* buffer, std::size_t size);

/// A WriteSome onto a file descriptor; `context` points at the int descriptor.
std::ptrdiff_t write_to_fd(void* context, const char* data, std::size_t size);

/// Lets a write into a pipe whose reader has gone, or past the file-size limit, fail with an
/// error the run reports, rather than end the process by a signal.
void ignore_write_signals();

}  // namespace quillon
