// The global heap: fixed blocks, zero-filled on request, with a count of live
// blocks for leak checks.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/platform_internal.h"

namespace {

// Each block carries its size (and a tag that tells our blocks from others)
// in front of the caller's bytes; 16 bytes keep the caller's part aligned.
struct BlockHeader {
  size_t bytes;
  uint32_t tag;
  uint32_t pad[2];
};
static_assert(sizeof(BlockHeader) == 16);
constexpr uint32_t kBlockTag = 0x474C4F42;

std::atomic<size_t> liveBlocks{0};

BlockHeader* headerOf(HGLOBAL block) {
  if (block == nullptr) return nullptr;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  return header->tag == kBlockTag ? header : nullptr;
}

}  // namespace

extern "C" {

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (__platformFails(kCall_GlobalAlloc) || bytes > 0x7FFFFFF0u) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Blocks are always zero-filled: a caller that did not ask for it cannot
  // tell, and stale bytes never leak between users.
  (void)flags;
  auto* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + bytes));
  if (header == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  header->bytes = bytes;
  header->tag = kBlockTag;
  liveBlocks.fetch_add(1);
  return header + 1;
}

SIZE_T WINAPI GlobalSize(HGLOBAL block) {
  BlockHeader* header = headerOf(block);
  if (__platformFails(kCall_GlobalSize) || header == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return header->bytes;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL block) {
  BlockHeader* header = headerOf(block);
  if (__platformFails(kCall_GlobalFree) || header == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return block;
  }
  header->tag = 0;
  std::free(header);
  liveBlocks.fetch_sub(1);
  return nullptr;
}

size_t PlatformLiveGlobalBlocks(void) { return liveBlocks.load(); }
}
