// Memory for generated code. The same pages are mapped twice: once writable,
// where code is written, and once executable, where it runs, so no page is ever
// writable and executable at once.
#pragma once
#include <cstddef>
#include <cstdint>

struct CodeMemory {
  uint8_t* write;  // writable view, null when the mapping failed
  uint8_t* run;    // executable view of the same bytes
  size_t bytes;
};

// Maps bytes (rounded up to whole pages), zero-filled. On failure both views
// are null.
CodeMemory __platformMapCode(size_t bytes);
void __platformUnmapCode(CodeMemory* memory);
