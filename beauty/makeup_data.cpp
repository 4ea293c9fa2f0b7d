/*
 * Checks the embedded makeup data once, on first use, and hands out pointers into it without
 * copying: header first, then the mask layer, then the finer texture. Callers must not free them.
 */
#include "beauty/makeup_data.h"

#include <cstring>

#include "beauty/region_masks.h"
#include "embedded_data.h"

namespace {

// Four magic bytes and three 32-bit sizes: 4 + 3 * 4 = 16.
constexpr size_t kHeaderBytes = 16;
constexpr size_t kLayerBytes = size_t(kMaskSize) * kMaskSize * 4;
constexpr size_t kTextureBytes = size_t(kMakeupTextureSize) * kMakeupTextureSize * 4;

// The header's magic and three sizes match, and the data holds `bytes` after it.
bool HeaderMatches(const unsigned char* begin, const unsigned char* end, const char* magic,
                   const uint32_t (&shape)[3], size_t bytes) {
    const size_t size = static_cast<size_t>(end - begin);
    // The length is tested first, which keeps the reads below inside the data; surplus bytes at
    // the end are accepted.
    if (size < kHeaderBytes + bytes || std::memcmp(begin, magic, 4) != 0) return false;
    uint32_t stored[3];
    // Copied out because the bytes need not be aligned for uint32_t.
    std::memcpy(stored, begin + 4, sizeof(stored));
    return std::memcmp(stored, shape, sizeof(stored)) == 0;
}

const unsigned char* Masks() {
    static const bool valid = HeaderMatches(vlv_data_makeup_masks, vlv_data_makeup_masks_end, "VMM1",
                                            {uint32_t(kMaskSize), uint32_t(kMakeupTextureSize), 0},
                                            kLayerBytes + kTextureBytes);
    return valid ? vlv_data_makeup_masks + kHeaderBytes : nullptr;
}

}  // namespace

const unsigned char* MakeupMaskLayer() { return Masks(); }

const unsigned char* MakeupTexturePixels() { return Masks() == nullptr ? nullptr : Masks() + kLayerBytes; }
