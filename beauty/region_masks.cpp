/*
 * Checks the embedded mask data and uploads it, with the makeup layer and the makeup picture, as
 * four GL textures held through a shared cache. The cache key of each texture is the address of
 * its pixel data. Acquire takes the references one after another, and Release looks the same
 * addresses up again to give them back, so the data functions have to answer with the same
 * pointers both times. A texture field that is not zero is the sole record that a reference is
 * held.
 */
#include "beauty/region_masks.h"

#include <cstring>

#include "beauty/makeup_data.h"
#include "embedded_data.h"
#include "gpu/gl.h"
#include "gpu/scoped_keep.h"
#include "gpu/shared_texture_cache.h"

namespace {

constexpr size_t kHeaderBytes = 16;
// Four bytes a texel: 256 * 256 * 4 = 262144 bytes a layer, so two layers and the header need
// 524304 bytes.
constexpr size_t kLayerBytes = size_t(kMaskSize) * kMaskSize * 4;

void SetSampling(GLenum target) {
    // GL's default minification filter expects mipmaps; with level 0 alone the texture would be
    // incomplete without this setting.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Borrows its pixels. Acquire keeps these on its stack, so the pointer handed to the cache is good
// for the length of that call.
struct Image2D {
    const unsigned char* pixels;
    int32_t size;
};

uint32_t CreateImageTexture(const void* argument) {
    const Image2D& image = *static_cast<const Image2D*>(argument);
    const unsigned char* pixels = image.pixels;
    const ScopedKeep keep(kKeepTexture2D);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    // Set here because pixel store state belongs to the context and other code may have changed
    // it. RGBA8 rows are a multiple of four bytes, so no padding is assumed between them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.size, image.size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    SetSampling(GL_TEXTURE_2D);
    return texture;
}

uint32_t CreateMaskArray(const void*) {
    // The position here is the array layer the shader samples: 0 and 1 are the region masks, 2 the
    // makeup layer. Acquire has already turned away null pointers.
    const unsigned char* layers[3] = {RegionMaskLayer(0), RegionMaskLayer(1), MakeupMaskLayer()};
    const ScopedKeep keep(kKeepTexture2DArray);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return 0;
    glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Null pixels allocate the three layers; they are filled one by one because the sources are
    // separate pointers.
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, kMaskSize, kMaskSize, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    for (int layer = 0; layer < 3; ++layer)
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, kMaskSize, kMaskSize, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        layers[layer]);
    SetSampling(GL_TEXTURE_2D_ARRAY);
    return texture;
}

}  // namespace

const unsigned char* RegionMaskLayer(int layer) {
    const size_t size = static_cast<size_t>(vlv_data_region_masks_end - vlv_data_region_masks);
    // The size test comes before any byte is read, which keeps the header reads below inside the
    // data.
    if (layer < 0 || layer > 1 || size < kHeaderBytes + 2 * kLayerBytes) return nullptr;
    if (std::memcmp(vlv_data_region_masks, "VRM1", 4) != 0) return nullptr;
    uint32_t shape[3];
    // Copied rather than cast, since the bytes need not be aligned for uint32_t. The numbers are
    // taken in the machine's own byte order.
    std::memcpy(shape, vlv_data_region_masks + 4, sizeof(shape));
    if (shape[0] != uint32_t(kMaskSize) || shape[1] != uint32_t(kMaskSize) || shape[2] != 2) return nullptr;
    // Layer 1 starts at byte 16 + 262144 = 262160.
    return vlv_data_region_masks + kHeaderBytes + layer * kLayerBytes;
}

bool RegionMaskTextures::Acquire() {
    // Gives back what an earlier Acquire took, so calling it twice does not hold two references.
    Release();
    const unsigned char* layer0 = RegionMaskLayer(0);
    const unsigned char* layer1 = RegionMaskLayer(1);
    const unsigned char* makeupLayer = MakeupMaskLayer();
    const unsigned char* makeupPixels = MakeupTexturePixels();
    if (layer0 == nullptr || layer1 == nullptr || makeupLayer == nullptr || makeupPixels == nullptr) return false;
    const Image2D image0{layer0, kMaskSize};
    const Image2D image1{layer1, kMaskSize};
    const Image2D makeupImage{makeupPixels, kMakeupTextureSize};
    // Each key is taken only once its texture exists, so Release gives back
    // exactly the references held.
    mask0 = AcquireShared(layer0, CreateImageTexture, &image0);
    // A failure leaves this field and the later ones at zero, so Ready() fails and Release returns
    // just the references taken before it.
    if (mask0 != 0) mask1 = AcquireShared(layer1, CreateImageTexture, &image1);
    // The array is keyed by its makeup layer, the one image only it holds.
    if (mask1 != 0) maskArray = AcquireShared(makeupLayer, CreateMaskArray, nullptr);
    if (maskArray != 0) makeup = AcquireShared(makeupPixels, CreateImageTexture, &makeupImage);
    if (!Ready()) {
        Release();
        return false;
    }
    return true;
}

void RegionMaskTextures::Release() {
    if (makeup != 0) ReleaseShared(MakeupTexturePixels());
    if (maskArray != 0) ReleaseShared(MakeupMaskLayer());
    if (mask1 != 0) ReleaseShared(RegionMaskLayer(1));
    if (mask0 != 0) ReleaseShared(RegionMaskLayer(0));
    // Zeroing the fields makes a second Release do nothing.
    mask0 = mask1 = maskArray = makeup = 0;
}
