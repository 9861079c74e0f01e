#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <climits>

#include "driver/files.h"

namespace quillon {

namespace {

// The volume and the file index that name a file on Windows, as device and inode do elsewhere.
bool identify(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return file != INVALID_HANDLE_VALUE && GetFileType(file) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(file, &info) != 0;
}

unsigned clamp_to_unsigned(std::size_t size) {
  return static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
}

}  // namespace

// True when `name`, under whatever spelling or link, leads to the regular file open as
// `input_fd`.
bool is_same_file(const char* name, int input_fd) {
  BY_HANDLE_FILE_INFORMATION input;
  if (!identify(reinterpret_cast<HANDLE>(_get_osfhandle(input_fd)), input) ||
      (input.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  // Opened for no access at all, only to be identified.
  const HANDLE output = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  const bool same =
      identify(output, info) && info.dwVolumeSerialNumber == input.dwVolumeSerialNumber &&
      info.nFileIndexHigh == input.nFileIndexHigh && info.nFileIndexLow == input.nFileIndexLow;
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  return same;
}

int open_input_file(const char* name, const char* output_name, bool& output_is_input) {
  output_is_input = false;
  const int fd = _sopen(name, _O_RDONLY | _O_BINARY, _SH_DENYNO);
  if (fd < 0) return -1;
  struct _stat64 status;
  if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) == _S_IFDIR) {
    _close(fd);
    return -1;
  }
  output_is_input = is_same_file(output_name, fd);
  return fd;
}

int create_output_file(const char* name) {
  return _sopen(name, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _SH_DENYNO,
                _S_IREAD | _S_IWRITE);
}

bool close_file(int fd) {
  return _close(fd) == 0;
}

std::ptrdiff_t read_from_fd(void* context, char* buffer, std::size_t size) {
  return _read(*static_cast<const int*>(context), buffer, clamp_to_unsigned(size));
}

std::ptrdiff_t write_to_fd(void* context, const char* data, std::size_t size) {
  return _write(*static_cast<const int*>(context), data, clamp_to_unsigned(size));
}

// Windows has neither signal: a broken pipe and a full disk are failed writes already.
void ignore_write_signals() {}

}  // namespace quillon
