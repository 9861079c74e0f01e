/*
 * Opens, compares, creates and closes files by descriptor and moves bytes through them, with one
 * half for Windows and one for other systems. The input is opened first, because is_same_file
 * compares a name with that open descriptor, and the comparison has to come before
 * create_output_file, which empties an existing file. read_from_fd and write_to_fd find the
 * descriptor through a pointer to an int, so that int must stay alive while they are in use.
 */
#include "driver/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quillon {

#ifdef _WIN32

namespace {

// The volume and the file index that name a file on Windows, as device and inode do elsewhere.
bool identify(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return file != INVALID_HANDLE_VALUE && GetFileType(file) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(file, &info) != 0;
}

}  // namespace

int open_input_file(const char* name) {
  const int fd = _sopen(name, _O_RDONLY | _O_BINARY, _SH_DENYNO);
  if (fd < 0) return -1;
  struct _stat64 status;
  if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) == _S_IFDIR) {
    _close(fd);
    return -1;
  }
  return fd;
}

bool is_same_file(const char* name, int input_fd) {
  BY_HANDLE_FILE_INFORMATION input;
  // Pipes and consoles have no file index to compare, so identify turns them down and the answer
  // is false.
  if (!identify(reinterpret_cast<HANDLE>(_get_osfhandle(input_fd)), input) ||
      (input.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  // Opened for no access at all, only to be identified.
  const HANDLE output = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  // identify comes first so that info is read only after it has been filled in.
  const bool same =
      identify(output, info) && info.dwVolumeSerialNumber == input.dwVolumeSerialNumber &&
      info.nFileIndexHigh == input.nFileIndexHigh && info.nFileIndexLow == input.nFileIndexLow;
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  return same;
}

int create_output_file(const char* name) {
  return _sopen(name, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _SH_DENYNO,
                _S_IREAD | _S_IWRITE);
}

bool close_file(int fd) {
  return _close(fd) == 0;
}

std::ptrdiff_t read_from_fd(void* context, char* buffer, std::size_t size) {
  const int fd = *static_cast<const int*>(context);
  // _read takes an unsigned count but returns an int, so a request for 3,000,000,000 bytes is cut
  // to 2,147,483,647 and the caller gets a short read.
  return _read(fd, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

bool write_to_fd(void* context, const char* data, std::size_t size) {
  const int fd = *static_cast<const int*>(context);
  while (size > 0) {
    const int count = _write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
    if (count <= 0) return false;
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

#else

int open_input_file(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status;
  // On POSIX a directory opens for reading without error and fails only at the first read, so it
  // is refused here.
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool is_same_file(const char* name, int input_fd) {
  struct stat input;
  struct stat output;
  // stat follows symbolic links, so a link to the input matches too; a name that does not exist
  // yet makes stat fail and gives false.
  return ::fstat(input_fd, &input) == 0 && S_ISREG(input.st_mode) && ::stat(name, &output) == 0 &&
         output.st_dev == input.st_dev && output.st_ino == input.st_ino;
}

int create_output_file(const char* name) {
  return ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

bool close_file(int fd) {
  return ::close(fd) == 0;
}

std::ptrdiff_t read_from_fd(void* context, char* buffer, std::size_t size) {
  const int fd = *static_cast<const int*>(context);
  for (;;) {
    const ssize_t count = ::read(fd, buffer, size);
    // Zero is the end of the input and is returned like any other count; only an interrupted read
    // goes round again.
    if (count >= 0 || errno != EINTR) return count;
  }
}

bool write_to_fd(void* context, const char* data, std::size_t size) {
  const int fd = *static_cast<const int*>(context);
  while (size > 0) {
    const ssize_t count = ::write(fd, data, size);
    if (count < 0 && errno == EINTR) continue;
    // A count of zero is a failure too, or the loop could spin without progress.
    if (count <= 0) return false;
    // After 100 of 250 bytes, data moves on by 100 and the next write asks for the remaining 150.
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

#endif

}  // namespace quillon
