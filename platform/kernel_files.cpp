// Files for logs: created or opened in the current directory, never through a
// symbolic link when the caller asks so, never inherited by child processes.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/platform_internal.h"

namespace {

struct FileObject : PlatformObject {
  int fd = -1;
  // Deleting the record closes the file, even through a PlatformObject pointer; -1 marks a record
  // without one.
  ~FileObject() override {
    if (fd >= 0) close(fd);
  }
};

DWORD errorOf(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    default: return ERROR_INVALID_FUNCTION;
  }
}

}  // namespace

extern "C" {

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD flags,
                          HANDLE) {
  if (__platformFails(kCall_CreateFileA) || name == nullptr) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Set in the open itself, since setting it afterwards would leave a moment in which another
  // thread could start a child that inherits the file.
  int mode = O_CLOEXEC;
  const bool reading = (access & GENERIC_READ) != 0;
  const bool writing = (access & GENERIC_WRITE) != 0;
  // With neither access bit set the file is opened for reading.
  mode |= reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW: mode |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: mode |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    // Existing contents are kept and writing starts at byte 0, so it overwrites and does not
    // append.
    case OPEN_ALWAYS: mode |= O_CREAT; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  if (flags & FILE_FLAG_OPEN_REPARSE_POINT) mode |= O_NOFOLLOW;
  // The permissions matter only when the file is created, and the process umask may narrow them.
  const int fd = open(name, mode, 0644);
  if (fd < 0) {
    SetLastError(errorOf(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto* file = new FileObject;
  file->kind = ObjectKind::File;
  file->fd = fd;
  return reinterpret_cast<HANDLE>(__platformAddObject(file));
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID data, DWORD bytes, LPDWORD written, LPVOID) {
  if (written != nullptr) *written = 0;
  auto* file = __platformFind<FileObject>(handle, ObjectKind::File);
  if (__platformFails(kCall_WriteFile) || file == nullptr || (data == nullptr && bytes != 0)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const char* p = static_cast<const char*>(data);
  DWORD done = 0;
  while (done < bytes) {
    // The system may take fewer bytes than offered: if 60 of 100 go out, the next round offers the
    // 40 from p + 60.
    const ssize_t n = write(file->fd, p + done, bytes - done);
    if (n < 0) {
      // The signal came before a byte was written, so the same range is simply tried again.
      if (errno == EINTR) continue;
      SetLastError(errorOf(errno));
      if (written != nullptr) *written = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written != nullptr) *written = done;
  return TRUE;
}
}
