#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/files.h"

namespace quillon {

namespace {

// The volume and the file index that name a file on Windows, as device and inode do elsewhere.
bool identify(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return file != INVALID_HANDLE_VALUE && GetFileType(file) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(file, &info) != 0;
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow,
          (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0};
}

// The first interrupt caught, or 0. The console's handler runs on a thread of its own.
volatile LONG interrupt = 0;

BOOL WINAPI note_interrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  // The first one is noted and the run goes on to the end of its block; a second one is left
  // to the default handler, which ends the process at once.
  return InterlockedCompareExchange(&interrupt, static_cast<LONG>(event) + 1, 0) == 0;
}

unsigned clamp_to_unsigned(std::size_t size) {
  return static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
}

// True when `name`, under whatever spelling or link, leads to the regular file open as `file`.
bool names_file(const char* name, HANDLE file) {
  BY_HANDLE_FILE_INFORMATION open;
  if (!identify(file, open)) return false;
  // Opened for no access at all, only to be identified.
  const HANDLE named = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  const bool same =
      identify(named, info) && is_same_regular_file(identity_of(open), identity_of(info));
  if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
  return same;
}

}  // namespace

int open_list_file(const char* name) {
  const int fd = _sopen(name, _O_RDONLY | _O_BINARY, _SH_DENYNO);
  if (fd < 0) return -1;
  struct _stat64 status;
  if (_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) == _S_IFDIR) {
    _close(fd);
    return -1;
  }
  return fd;
}

int standard_input_list() {
  const int fd = _fileno(stdin);
  struct _stat64 status;
  if (fd < 0 || _fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) == _S_IFDIR) return -1;
  _setmode(fd, _O_BINARY);
  return fd;
}

int open_input_file(const char* name, const char* output_name, bool& output_is_input) {
  output_is_input = false;
  const int fd = open_list_file(name);
  if (fd >= 0) {
    output_is_input = names_file(output_name, reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
  }
  return fd;
}

bool is_standard_output(const char* name) {
  return names_file(name, GetStdHandle(STD_OUTPUT_HANDLE));
}

int create_output_file(const char* name) {
  return _sopen(name, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _SH_DENYNO,
                _S_IREAD | _S_IWRITE);
}

bool close_file(int fd) {
  return _close(fd) == 0;
}

std::ptrdiff_t read_from_fd(void* context, char* buffer, std::size_t size) {
  if (interrupt != 0) return -1;
  return _read(*static_cast<const int*>(context), buffer, clamp_to_unsigned(size));
}

std::ptrdiff_t write_to_fd(void* context, const char* data, std::size_t size) {
  return _write(*static_cast<const int*>(context), data, clamp_to_unsigned(size));
}

bool console_is_terminal() {
  return _isatty(_fileno(stdout)) != 0;
}

// Windows has neither signal: a broken pipe and a full disk are failed writes already.
void ignore_write_signals() {}

void catch_interrupts() {
  // A process started with Ctrl-C ignored never sees it here either.
  SetConsoleCtrlHandler(note_interrupt, TRUE);
}

int caught_interrupt() {
  return static_cast<int>(interrupt);
}

void end_by_interrupt(int) {
  // The status of a console process that Ctrl-C or Ctrl-Break ended.
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace quillon
