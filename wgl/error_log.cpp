// The log "OGL_ERR" and the error reports of the entry points.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "wgl/wgl_records.h"

namespace {

constexpr size_t kLineBytes = 256;
constexpr DWORD kErrorBase = 0xE03D3D00;

std::mutex openLock;

// Formats one line with its prefix into a bounded buffer; a text too long is
// cut, and the line still ends in a newline.
void writeLine(const char* prefix, const char* text) {
  __wglOpenLog();
  if (__wglLogFile == nullptr || __wglLogFile == INVALID_HANDLE_VALUE) return;
  char line[kLineBytes];
  int length = std::snprintf(line, sizeof line, "%s%s\n", prefix, text != nullptr ? text : "");
  if (length < 0) return;
  if (static_cast<size_t>(length) >= sizeof line) {
    length = sizeof line - 1;
    line[length - 1] = '\n';
  }
  DWORD written = 0;
  WriteFile(__wglLogFile, line, static_cast<DWORD>(length), &written, nullptr);
}

}  // namespace

extern "C" {

HANDLE __wglLogFile = nullptr;

void __wglOpenLog() {
  std::lock_guard<std::mutex> guard(openLock);
  if (__wglLogFile != nullptr) return;
  // The log is created in the current directory, which the user does not
  // control the contents of: a symbolic link planted under its name is never
  // followed (the open fails instead), so the log cannot truncate another file.
  __wglLogFile = CreateFileA("OGL_ERR", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

void __wglLogMessage(const char* text) { writeLine("WGL Message:", text); }

void __wglLogError(const char* text) { writeLine("OGL ERR:", text); }

void __wglLogErrorf(const char* format, ...) {
  char text[kLineBytes];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  __wglLogError(text);
}

void __wglSystemError(const char* label, DWORD code) {
  char text[kLineBytes];
  std::snprintf(text, sizeof text, "System Error: (%d):%s", static_cast<int>(code), label);
  __wglLogMessage(text);
  SetLastError(code | kErrorBase);
}
}
