/*
 * Derives a colour buffer's channel shifts, maxima, write mask and depth in bits from the pixel
 * format's masks; colour-index mode sets only the index maximum and unit channel scales.
 */
#include <bit>

#include "vevuror/color_buffer.h"

namespace {

// An empty mask must give 0: countr_zero would return 32, an undefined shift count for the 32-bit
// masks below.
int32_t lowestBit(int32_t mask) { return mask == 0 ? 0 : std::countr_zero(static_cast<uint32_t>(mask)); }

}  // namespace

extern "C" void __glInitColorBufferChannels(ColorBuffer* buffer, const ModeBlock* modes) {
  if (modes->colorIndexMode) {
    const int32_t bits = modes->colorBits;
    // Shifting 1u by 32 is undefined, so that width takes -1, all bits set; 8 bits give 255.
    buffer->redMax = bits >= 32 ? -1 : static_cast<int32_t>((1u << bits) - 1);
    buffer->redMaxf = buffer->greenMaxf = buffer->blueMaxf = buffer->alphaMaxf = 1.0f;
    return;
  }
  buffer->redShift = lowestBit(modes->redMask);
  buffer->greenShift = lowestBit(modes->greenMask);
  buffer->blueShift = lowestBit(modes->blueMask);
  buffer->alphaShift = lowestBit(modes->alphaMask);
  // The unsigned cast keeps a mask with the top bit set from shifting in ones. A red mask of
  // 0xF800 gives shift 11 and maximum 31.
  buffer->redMax = static_cast<uint32_t>(modes->redMask) >> buffer->redShift;
  buffer->greenMax = static_cast<uint32_t>(modes->greenMask) >> buffer->greenShift;
  buffer->blueMax = static_cast<uint32_t>(modes->blueMask) >> buffer->blueShift;
  buffer->redMaxf = static_cast<float>(buffer->redMax);
  buffer->greenMaxf = static_cast<float>(buffer->greenMax);
  buffer->blueMaxf = static_cast<float>(buffer->blueMax);
  buffer->alphaMaxf = modes->alphaMask != 0
                          ? static_cast<float>(static_cast<uint32_t>(modes->alphaMask) >> buffer->alphaShift)
                          : 255.0f;
  const uint32_t all = static_cast<uint32_t>(modes->redMask | modes->greenMask | modes->blueMask | modes->alphaMask);
  buffer->writeMask = all;
  buffer->head.bits = std::popcount(all);
}
