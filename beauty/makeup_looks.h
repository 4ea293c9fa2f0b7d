// The makeup looks and the lip colours, each row with the label the host shows
// for it: the "Makeup Look" and "Lip Color" options are these rows, in this
// order, so a new look is one more row here.
#pragma once
#include <cstdint>
#include <iterator>

// The shares of a look row (0..1), in table order.
enum LookShare : int32_t {
    kShareFoundation = 0, kShareLipstick, kShareLipGradient, kShareBlush, kShareEyeshadow, kShareLowerLash,
    kShareBrow, kShareEyeliner, kShareContour, kLookShareCount
};
// The RGB colours of a look row (0..1), in table order.
enum LookColour : int32_t {
    kColourShade = 0, kColourLip, kColourBlush, kColourEyeshadow, kColourBrow, kLookColourCount
};

struct MakeupLook {
    const char* label;
    float share[kLookShareCount];
    float colour[kLookColourCount][3];
};

struct LipColour {
    const char* label;
    float rgb[3];
};

// Row 0 ("None") paints nothing itself; its colours are those the user's own
// sliders paint with.
inline constexpr MakeupLook kMakeupLooks[] = {
    // shares: foundation, lipstick, lip gradient, blush, eyeshadow, lower lash line, brow, eyeliner, contour
    // colours: foundation shade, lip, blush, eyeshadow, brow
    {"None",
     {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f},
     {{0.94f, 0.79f, 0.72f}, {0.8f, 0.32f, 0.38f}, {1.f, 0.58f, 0.6f}, {0.7f, 0.48f, 0.4f}, {0.28f, 0.21f, 0.17f}}},
    {"Natural",
     {0.4f, 0.45f, 0.35f, 0.26f, 0.25f, 0.f, 0.45f, 0.2f, 0.15f},
     {{0.95f, 0.8f, 0.73f}, {0.8f, 0.4f, 0.42f}, {1.f, 0.62f, 0.56f}, {0.7f, 0.5f, 0.42f}, {0.3f, 0.22f, 0.18f}}},
    {"Coral",
     {0.5f, 0.65f, 0.45f, 0.34f, 0.4f, 0.15f, 0.45f, 0.25f, 0.2f},
     {{0.95f, 0.8f, 0.72f}, {0.92f, 0.38f, 0.3f}, {1.f, 0.6f, 0.46f}, {0.86f, 0.54f, 0.42f}, {0.32f, 0.23f, 0.18f}}},
    {"Pink",
     {0.5f, 0.65f, 0.45f, 0.36f, 0.45f, 0.15f, 0.45f, 0.25f, 0.15f},
     {{0.96f, 0.81f, 0.76f}, {0.92f, 0.36f, 0.52f}, {1.f, 0.55f, 0.66f}, {0.86f, 0.5f, 0.6f}, {0.31f, 0.22f, 0.19f}}},
    {"Rose Red",
     {0.55f, 0.85f, 0.65f, 0.32f, 0.4f, 0.2f, 0.5f, 0.4f, 0.25f},
     {{0.96f, 0.81f, 0.75f}, {0.76f, 0.11f, 0.17f}, {0.98f, 0.5f, 0.55f}, {0.72f, 0.4f, 0.38f}, {0.26f, 0.19f, 0.16f}}},
    {"Men Natural",
     {0.45f, 0.2f, 0.f, 0.f, 0.f, 0.f, 0.5f, 0.08f, 0.4f},
     {{0.92f, 0.78f, 0.68f}, {0.72f, 0.42f, 0.4f}, {1.f, 0.62f, 0.56f}, {0.62f, 0.47f, 0.4f}, {0.2f, 0.17f, 0.15f}}},
    {"Men K-Style",
     {0.6f, 0.35f, 0.5f, 0.08f, 0.15f, 0.05f, 0.55f, 0.18f, 0.3f},
     {{0.95f, 0.81f, 0.74f}, {0.82f, 0.38f, 0.4f}, {1.f, 0.6f, 0.58f}, {0.62f, 0.45f, 0.4f}, {0.21f, 0.17f, 0.15f}}},
};

inline constexpr LipColour kLipColours[] = {
    {"Rose", {0.82f, 0.3f, 0.38f}},
    {"Coral", {0.93f, 0.4f, 0.33f}},
    {"Red", {0.78f, 0.1f, 0.16f}},
    {"Pink", {0.94f, 0.4f, 0.56f}},
    {"Nude", {0.78f, 0.5f, 0.45f}},
    {"Berry", {0.6f, 0.16f, 0.3f}},
};

constexpr int32_t kMakeupLookCount = int32_t(std::size(kMakeupLooks));
constexpr int32_t kLipColourCount = int32_t(std::size(kLipColours));
