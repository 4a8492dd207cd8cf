/*
 * Writes debug text to standard error, skipping a null pointer.
 */
#include <cstdio>

#include "platform/kernel32.h"

extern "C" __attribute__((stdcall)) void OutputDebugStringA(const char* text) {
  if (text != nullptr) std::fputs(text, stderr);
}
