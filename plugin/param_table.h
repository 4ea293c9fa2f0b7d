// The effect's parameters as the host sees them, addressed by index
// everywhere. New parameters go at the end: hosts store them by name and
// index. Values are stored as floats in each parameter's own range. The table
// is the one definition: the option labels come from the tables they choose
// a row of, the named indices and the shape controls' parameters are looked
// up in it by name.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "beauty/makeup_looks.h"
#include "beauty/shape_settings.h"

enum class ParamKind : int32_t { Standard = 0, Option = 1, Boolean = 2, Integer = 3 };

// The labels of an option's values 0, 1, ...
struct OptionList {
    const char* const* labels = nullptr;
    int32_t count = 0;
};

struct ParamDef {
    const char* name;
    const char* displayName;
    const char* group;
    float minimum;
    float maximum;
    float defaultValue;
    ParamKind kind;
    OptionList options;  // Option rows only
};

namespace ParamRows {

template <size_t N>
constexpr OptionList Options(const char* const (&labels)[N]) {
    return {labels, int32_t(N)};
}
template <size_t N>
constexpr OptionList Options(const std::array<const char*, N>& labels) {
    return {labels.data(), int32_t(N)};
}
// The labels of a table whose rows carry one.
template <typename Row, size_t N>
constexpr std::array<const char*, N> LabelsOf(const Row (&rows)[N]) {
    std::array<const char*, N> labels{};
    for (size_t i = 0; i < N; ++i) labels[i] = rows[i].label;
    return labels;
}

constexpr ParamDef Standard(const char* name, const char* display, const char* group, float minimum, float maximum,
                            float defaultValue) {
    return {name, display, group, minimum, maximum, defaultValue, ParamKind::Standard, {}};
}
// An option ranges over its labels' indices.
constexpr ParamDef Option(const char* name, const char* display, const char* group, OptionList options,
                          float defaultValue) {
    return {name, display, group, 0.f, float(options.count - 1), defaultValue, ParamKind::Option, options};
}
constexpr ParamDef Boolean(const char* name, const char* display, const char* group, float defaultValue) {
    return {name, display, group, 0.f, 1.f, defaultValue, ParamKind::Boolean, {}};
}

inline constexpr const char* kSmoothModels[] = {"Clear Smooth", "Heavy Smooth", "Fine Smooth", "Balance Smooth"};
inline constexpr auto kMakeupLookLabels = LabelsOf(kMakeupLooks);
inline constexpr auto kLipColourLabels = LabelsOf(kLipColours);
inline constexpr const char* kFaceSizes[] = {"Small", "Large"};
inline constexpr const char* kFaceNumbers[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
inline constexpr const char* kHeadWays[] = {"Up", "Left", "Down", "Right"};
inline constexpr const char* kAlphas[] = {"Picture", "Person"};

inline constexpr ParamDef kParamTable[] = {
    Option("Smooth Model", "Smooth Model", "Base Beauty", Options(kSmoothModels), 0),
    Standard("Blur Level", "Blur Level", "Base Beauty", 0, 100, 55),
    Standard("Color Level", "Color Level", "Base Beauty", 0, 100, 0),
    Standard("Red Level", "Red Level", "Base Beauty", 0, 100, 0),
    Standard("Face Threed", "Face Threed", "Base Beauty", 0, 100, 0),
    Standard("Eye Bright", "Eye Bright", "Base Beauty", 0, 100, 20),
    Standard("Tooth Whiten", "Tooth Whiten", "Base Beauty", 0, 100, 0),
    Standard("Remove Pouch", "Remove Pouch Strength", "Base Beauty", 0, 100, 0),
    Standard("Remove Folds", "Remove Nasolabial Folds Strength", "Base Beauty", 0, 100, 0),
    Standard("Cheek Thinning", "Cheek Thinning", "Advance Beauty", 0, 100, 26),
    Standard("Eye Enlarging", "Eye Enlarging", "Advance Beauty", 0, 100, 15),
    Standard("Eye Circle", "Intensity Eye Circle", "Advance Beauty", 0, 100, 0),
    Standard("Chin", "Intensity Chin", "Advance Beauty", -50, 50, -8),
    Standard("Forehead", "Intensity Forehead", "Advance Beauty", -50, 50, 4),
    Standard("Nose", "Intensity Nose", "Advance Beauty", 0, 100, 11),
    Standard("Mouth", "Intensity Mouth", "Advance Beauty", -50, 50, 0),
    Standard("Lip Thick", "Intensity Lip Thick", "Advance Beauty", -50, 50, 0),
    Standard("CheekV", "CheekV", "Advance Beauty", 0, 100, 0),
    Standard("Cheek Narrow", "Cheek Narrow", "Advance Beauty", 0, 100, 0),
    Standard("Cheek Short", "Cheek Short", "Advance Beauty", 0, 100, 0),
    Standard("Cheek Small", "Cheek Small", "Advance Beauty", 0, 100, 0),
    Standard("Cheekbones", "Intensity Cheekbones", "Advance Beauty", 0, 100, 0),
    Standard("Philtrum", "Intensity Philtrum", "Advance Beauty", -50, 50, 0),
    Standard("Smile", "Intensity Smile", "Advance Beauty", 0, 100, 0),
    Standard("Jaw", "Jaw", "Advance Beauty", 0, 100, 0),
    Option("Makeup Look", "Makeup Look", "Makeup", Options(kMakeupLookLabels), 0),
    Standard("Makeup Amount", "Makeup Amount", "Makeup", 0, 100, 70),
    Standard("Foundation", "Foundation", "Makeup", 0, 100, 45),
    Standard("Lipstick", "Lipstick", "Makeup", 0, 100, 0),
    Option("Lip Color", "Lip Color", "Makeup", Options(kLipColourLabels), 0),
    Standard("Blush", "Blush", "Makeup", 0, 100, 0),
    Standard("Eyeshadow", "Eyeshadow", "Makeup", 0, 100, 0),
    Standard("Eyebrow", "Eyebrow", "Makeup", 0, 100, 0),
    Option("Face Size", "Face Size", "Settings", Options(kFaceSizes), 0),
    Option("Max Face Number", "Max Face Number", "Settings", Options(kFaceNumbers), 3),
    Option("Head Way", "Head Way", "Settings", Options(kHeadWays), 0),
    Standard("Anti-Flicker", "Anti-Flicker", "Settings", 0, 100, 80),
    Boolean("Show Face Mesh", "Show Face Mesh", "Settings", 0),
    Boolean("All Skin", "All Skin (side / back views)", "Settings", 1),
    Option("Alpha", "Alpha", "Settings", Options(kAlphas), 0),
};

}  // namespace ParamRows

using ParamRows::kParamTable;

constexpr uint32_t kParamCount = uint32_t(std::size(kParamTable));

namespace ParamRows {
// Reached only for a name the table lacks, which stops compilation wherever
// the index is needed as a constant.
inline uint32_t NoParameterNamed(std::string_view) { return kParamCount; }
}  // namespace ParamRows

// The index of the parameter with this name.
constexpr uint32_t ParamNamed(std::string_view name) {
    for (uint32_t i = 0; i < kParamCount; ++i)
        if (name == kParamTable[i].name) return i;
    return ParamRows::NoParameterNamed(name);
}

// Parameter indices the code refers to by name.
enum ParamIndex : uint32_t {
    kSmoothModel = ParamNamed("Smooth Model"),
    kBlurLevel = ParamNamed("Blur Level"),
    kColorLevel = ParamNamed("Color Level"),
    kRedLevel = ParamNamed("Red Level"),
    kFaceThreed = ParamNamed("Face Threed"),
    kEyeBright = ParamNamed("Eye Bright"),
    kToothWhiten = ParamNamed("Tooth Whiten"),
    kRemovePouch = ParamNamed("Remove Pouch"),
    kRemoveFolds = ParamNamed("Remove Folds"),
    kCheekThinning = ParamNamed("Cheek Thinning"),
    kEyeEnlarging = ParamNamed("Eye Enlarging"),
    kEyeCircle = ParamNamed("Eye Circle"),
    kChin = ParamNamed("Chin"),
    kForehead = ParamNamed("Forehead"),
    kNose = ParamNamed("Nose"),
    kMouth = ParamNamed("Mouth"),
    kLipThick = ParamNamed("Lip Thick"),
    kCheekV = ParamNamed("CheekV"),
    kCheekNarrow = ParamNamed("Cheek Narrow"),
    kCheekShort = ParamNamed("Cheek Short"),
    kCheekSmall = ParamNamed("Cheek Small"),
    kCheekbones = ParamNamed("Cheekbones"),
    kPhiltrum = ParamNamed("Philtrum"),
    kSmile = ParamNamed("Smile"),
    kJaw = ParamNamed("Jaw"),
    kMakeupLook = ParamNamed("Makeup Look"),
    kMakeupAmount = ParamNamed("Makeup Amount"),
    kFoundation = ParamNamed("Foundation"),
    kLipstick = ParamNamed("Lipstick"),
    kLipColor = ParamNamed("Lip Color"),
    kBlush = ParamNamed("Blush"),
    kEyeshadow = ParamNamed("Eyeshadow"),
    kEyebrow = ParamNamed("Eyebrow"),
    kFaceSize = ParamNamed("Face Size"),
    kMaxFaceNumber = ParamNamed("Max Face Number"),
    kHeadWay = ParamNamed("Head Way"),
    kAntiFlicker = ParamNamed("Anti-Flicker"),
    kShowFaceMesh = ParamNamed("Show Face Mesh"),
    kAllSkin = ParamNamed("All Skin"),
    kAlpha = ParamNamed("Alpha"),
};

namespace ParamRows {
constexpr std::array<uint32_t, kShapeControls> ShapeParams() {
    std::array<uint32_t, kShapeControls> params{};
    for (size_t i = 0; i < params.size(); ++i) params[i] = ParamNamed(kShapeControlNames[i]);
    return params;
}
}  // namespace ParamRows

// The parameter of each face-shape control, in the warp's "S" order.
inline constexpr std::array<uint32_t, kShapeControls> kShapeParams = ParamRows::ShapeParams();

// The option labels of a parameter: its own list, or the four "Head Way"
// labels for an option row without one.
const char* const* OptionLabels(uint32_t index, int* count);
