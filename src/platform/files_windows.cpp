#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace quillon {

namespace {

// True when `file` is a file on a disk, not a console, a pipe or a device.
bool on_disk(HANDLE file) {
  return file != INVALID_HANDLE_VALUE && file != nullptr && GetFileType(file) == FILE_TYPE_DISK;
}

// Whether the files on a disk open as `open` and `named` are one regular file: by their volumes
// and file indexes, or where the system gives no index for a handle, by their 128-bit file ids
// and volumes. Wine gives neither index nor volume for a file that a Unix shell handed on as
// standard output, only its id: a volume of 0 there matches any. Unknown when neither can be read.
SameFile compare_files(HANDLE open, HANDLE named) {
  BY_HANDLE_FILE_INFORMATION one;
  BY_HANDLE_FILE_INFORMATION other;
  if (GetFileInformationByHandle(open, &one) != 0 &&
      GetFileInformationByHandle(named, &other) != 0) {
    const FileIdentity first{one.dwVolumeSerialNumber,
                             std::uint64_t{one.nFileIndexHigh} << 32 | one.nFileIndexLow,
                             (one.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0};
    const FileIdentity second{other.dwVolumeSerialNumber,
                              std::uint64_t{other.nFileIndexHigh} << 32 | other.nFileIndexLow,
                              (other.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0};
    return is_same_regular_file(first, second) ? SameFile::Yes : SameFile::No;
  }
  FILE_ID_INFO one_id;
  FILE_ID_INFO other_id;
  FILE_STANDARD_INFO kind;
  if (GetFileInformationByHandleEx(open, FileIdInfo, &one_id, sizeof one_id) == 0 ||
      GetFileInformationByHandleEx(named, FileIdInfo, &other_id, sizeof other_id) == 0 ||
      GetFileInformationByHandleEx(open, FileStandardInfo, &kind, sizeof kind) == 0) {
    return SameFile::Unknown;
  }
  const bool same_volume = one_id.VolumeSerialNumber == other_id.VolumeSerialNumber ||
                           one_id.VolumeSerialNumber == 0 || other_id.VolumeSerialNumber == 0;
  return !kind.Directory && same_volume &&
                 std::memcmp(&one_id.FileId, &other_id.FileId, sizeof one_id.FileId) == 0
             ? SameFile::Yes
             : SameFile::No;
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

// Whether `name`, under whatever spelling or link, leads to the regular file open as `file`,
// unknown when their identities cannot be read. A name that cannot be opened even for no access
// at all leads to no file that could be opened for writing either (a device such as CON wants
// more access, and is no file on a disk).
SameFile names_file(const char* name, HANDLE file) {
  if (!on_disk(file)) return SameFile::No;
  // Opened for no access at all, only to be identified.
  const HANDLE named = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return SameFile::No;
  const SameFile same = on_disk(named) ? compare_files(file, named) : SameFile::No;
  CloseHandle(named);
  return same;
}

}  // namespace

int open_list_file(const char* name) {
  const int fd = _sopen(name, _O_RDONLY | _O_BINARY, _SH_DENYNO);
  if (fd < 0) {
    // Windows opens no folder at all, and says EACCES; the reason is that it is a folder.
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      errno = EISDIR;
    }
    return -1;
  }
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

int open_input_file(const char* name, const char* output_name, SameFile& output_is_input) {
  output_is_input = SameFile::No;
  const int fd = open_list_file(name);
  if (fd >= 0) {
    output_is_input = names_file(output_name, reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
  }
  return fd;
}

SameFile same_as_standard_output(const char* name) {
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
