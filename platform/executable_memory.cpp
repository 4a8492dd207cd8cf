/*
 * Maps one anonymous memory file twice, so code stored through the writable view runs through the
 * executable one and neither mapping is both.
 */
#include "platform/executable_memory.h"

#include <sys/mman.h>
#include <unistd.h>

CodeMemory __platformMapCode(size_t bytes) {
  CodeMemory memory{nullptr, nullptr, 0};
  if (bytes == 0) return memory;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounded up to whole pages: 5000 bytes become 8192 with 4096-byte pages.
  const size_t rounded = (bytes + page - 1) / page * page;
  const int fd = memfd_create("vevuror-code", MFD_CLOEXEC);
  if (fd < 0) return memory;
  if (ftruncate(fd, static_cast<off_t>(rounded)) == 0) {
    void* write = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    void* run = mmap(nullptr, rounded, PROT_READ | PROT_EXEC, MAP_SHARED, fd, 0);
    if (write != MAP_FAILED && run != MAP_FAILED) {
      memory = CodeMemory{static_cast<uint8_t*>(write), static_cast<uint8_t*>(run), rounded};
    } else {
      // One mapping may succeed alone and must then be undone.
      if (write != MAP_FAILED) munmap(write, rounded);
      if (run != MAP_FAILED) munmap(run, rounded);
    }
  }
  // The mappings keep the memory alive after the descriptor is closed.
  close(fd);
  return memory;
}

void __platformUnmapCode(CodeMemory* memory) {
  if (memory->write != nullptr) munmap(memory->write, memory->bytes);
  if (memory->run != nullptr) munmap(memory->run, memory->bytes);
  *memory = CodeMemory{nullptr, nullptr, 0};
}
