// The makeup masks as data: each product sits on its part of the canonical
// face and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>

#include "beauty/makeup_data.h"
#include "beauty/region_masks.h"
#include "face/canonical_face.h"

namespace {

enum Image { kLayer, kTexture };  // the mask array's makeup layer, the makeup texture

// A place on the canonical face: landmark a, moved by (du, dv) texture units.
struct Place {
    int landmark;
    // Positive dv goes up the face, since v grows towards the forehead: from landmark 159, +0.01
    // lands on the upper lid and -0.02 in the eye opening. The zero defaults let {50} mean the
    // landmark itself.
    float du = 0.f, dv = 0.f;
};

// Reads the single texel under the place, without filtering, and scales its byte to 0..1, so
// results come in steps of 1/255.
float MaskValue(Image image, int channel, const Place& place) {
    const CanonicalFace& canon = CanonicalFace::Get();
    // The sign is tested before the lookup, so -1 never reaches canon.U or canon.V as an index.
    const float u = place.landmark < 0 ? place.du : canon.U(place.landmark) + place.du;
    const float v = place.landmark < 0 ? place.dv : canon.V(place.landmark) + place.dv;
    // Size and pixels must come from the same image, because size is also the row stride below.
    const int size = image == kLayer ? kMaskSize : kMakeupTextureSize;
    const unsigned char* pixels = image == kLayer ? MakeupMaskLayer() : MakeupTexturePixels();
    // Truncation picks the texel. With a size of 256, u = 0.30 gives column 76, while u = 1 gives
    // 256, one past the end, which the clamp brings back to 255.
    const int i = std::clamp(int(u * size), 0, size - 1), j = std::clamp(int(v * size), 0, size - 1);
    return pixels[4 * (j * size + i) + channel] / 255.f;
}

}  // namespace

// The channel numbers are the packing under test. In the layer 0 is blush, 1 eyeshadow, 2 the
// lower lash line and 3 stays empty; in the texture 0 is lipstick, 1 eyeliner, 2 brow colour and 3
// the lip gradient.
TEST(MakeupMaskData, EachProductSitsOnItsPartOfTheFace) {
    // MaskValue indexes both pointers unchecked, so a null one has to end the test here.
    ASSERT_NE(MakeupMaskLayer(), nullptr);
    ASSERT_NE(MakeupTexturePixels(), nullptr);
    struct Case {
        const char* what;
        Image image;
        int channel;
        Place place;  // landmark -1: (du, dv) is the texture coordinate itself
        // Both bounds are inclusive. 0 to 0 demands a zero byte, a low of 0.95 needs at least 243,
        // and a high of 0.935 allows at most 238, so a mask that saturates fails too.
        float low, high;
    };
    const Case cases[] = {
        {"blush on the right cheek's apple", kLayer, 0, {-1, 0.30f, 0.485f}, 0.95f, 1.f},
        {"blush on the left cheek's apple", kLayer, 0, {-1, 0.70f, 0.485f}, 0.95f, 1.f},
        {"blush on the cheek", kLayer, 0, {50}, 0.8f, 1.f},
        {"no blush on the nose tip", kLayer, 0, {1}, 0.f, 0.f},
        {"no blush on the nose wing", kLayer, 0, {48}, 0.f, 0.05f},
        {"no blush under the eye", kLayer, 0, {145, 0.f, -0.01f}, 0.f, 0.05f},
        {"no blush on the lips", kLayer, 0, {0, 0.f, -0.01f}, 0.f, 0.f},
        {"eyeshadow on the upper lid", kLayer, 1, {159, 0.f, 0.01f}, 0.8f, 0.935f},
        {"eyeshadow fading towards the brow", kLayer, 1, {159, 0.f, 0.02f}, 0.2f, 0.6f},
        {"eyeshadow on the left upper lid", kLayer, 1, {386, 0.f, 0.01f}, 0.8f, 0.935f},
        {"no eyeshadow in the eye opening", kLayer, 1, {159, 0.f, -0.02f}, 0.f, 0.f},
        {"no eyeshadow on the brow", kLayer, 1, {105}, 0.f, 0.f},
        {"lower lash line under the outer eye", kLayer, 2, {144, 0.f, -0.004f}, 0.6f, 0.855f},
        {"no lower lash line in the eye", kLayer, 2, {145, 0.f, 0.01f}, 0.f, 0.f},
        {"no lower lash line on the cheek", kLayer, 2, {145, 0.f, -0.03f}, 0.f, 0.f},
        {"nothing in the layer's alpha", kLayer, 3, {-1, 0.30f, 0.485f}, 0.f, 0.f},
        {"lipstick on the upper lip", kTexture, 0, {0, 0.f, -0.02f}, 0.99f, 1.f},
        {"lipstick on the lower lip", kTexture, 0, {17, 0.f, 0.02f}, 0.99f, 1.f},
        {"lipstick across the line between the lips", kTexture, 0, {13, 0.f, -0.0015f}, 0.99f, 1.f},
        {"no lipstick on the philtrum", kTexture, 0, {164}, 0.f, 0.f},
        {"no lipstick on the chin", kTexture, 0, {152}, 0.f, 0.f},
        {"eyeliner above the lash line", kTexture, 1, {159, 0.f, 0.003f}, 0.9f, 0.985f},
        {"eyeliner at the outer corner", kTexture, 1, {33, 0.f, 0.004f}, 0.9f, 0.985f},
        {"eyeliner's wing beyond the corner", kTexture, 1, {33, -0.015f, 0.0095f}, 0.5f, 0.985f},
        {"no eyeliner in the eye opening", kTexture, 1, {159, 0.f, -0.015f}, 0.f, 0.f},
        {"no eyeliner up on the lid", kTexture, 1, {159, 0.f, 0.02f}, 0.f, 0.f},
        {"brow colour on the brow", kTexture, 2, {105, 0.005f, -0.01f}, 0.99f, 1.f},
        {"brow colour on the left brow", kTexture, 2, {334, -0.005f, -0.01f}, 0.99f, 1.f},
        {"no brow colour on the forehead", kTexture, 2, {151}, 0.f, 0.f},
        {"no brow colour on the lid", kTexture, 2, {159, 0.f, 0.02f}, 0.f, 0.f},
        {"lip gradient strongest between the lips", kTexture, 3, {13, 0.f, -0.0015f}, 0.9f, 0.985f},
        {"lip gradient halfway on the lip", kTexture, 3, {0, 0.f, -0.02f}, 0.3f, 0.7f},
        {"lip gradient gone at the outer lip edge", kTexture, 3, {0}, 0.f, 0.05f},
    };
    // A failed expectation doesn't stop the loop, so one run reports every misplaced region by
    // name.
    for (const Case& c : cases) {
        const float value = MaskValue(c.image, c.channel, c.place);
        EXPECT_GE(value, c.low) << c.what;
        EXPECT_LE(value, c.high) << c.what;
    }
}
