// The subset of the Windows kernel services the library calls, implemented on
// this platform with the same names and results.
#pragma once

extern "C" {
// Sends a text to the debugger; here it goes to the standard error stream.
__attribute__((stdcall)) void OutputDebugStringA(const char* text);
}
