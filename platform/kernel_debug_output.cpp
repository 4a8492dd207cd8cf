#include <cstdio>

#include "windows.h"

extern "C" void WINAPI OutputDebugStringA(LPCSTR text) {
  // There is no debugger to receive it; the standard error stream stands in.
  if (text != nullptr) std::fputs(text, stderr);
}
