// The effect's 40 parameters as the host sees them, addressed by index 0..39
// everywhere. New parameters go at the end: hosts store them by name and index. Values are stored as floats in each parameter's own range.
#pragma once
#include <cstdint>

enum class ParamKind : int32_t { Standard = 0, Option = 1, Boolean = 2, Integer = 3 };

struct ParamDef {
    const char* name;
    const char* displayName;
    const char* group;
    float minimum;
    float maximum;
    float defaultValue;
    ParamKind kind;
};

constexpr uint32_t kParamCount = 40;
extern const ParamDef kParamTable[kParamCount];

// Parameter indices the code refers to by name.
enum ParamIndex : uint32_t {
    kSmoothModel = 0, kBlurLevel, kColorLevel, kRedLevel, kFaceThreed, kEyeBright, kToothWhiten,
    kRemovePouch, kRemoveFolds, kCheekThinning, kEyeEnlarging, kEyeCircle, kChin, kForehead, kNose,
    kMouth, kLipThick, kCheekV, kCheekNarrow, kCheekShort, kCheekSmall, kCheekbones, kPhiltrum, kSmile,
    kJaw, kMakeupLook, kMakeupAmount, kFoundation, kLipstick, kLipColor, kBlush, kEyeshadow, kEyebrow,
    kFaceSize, kMaxFaceNumber, kHeadWay, kAntiFlicker, kShowFaceMesh, kAllSkin, kAlpha,
};

// The option labels of a parameter: its own list, or the four "Head Way"
// labels for an option row without one.
const char* const* OptionLabels(uint32_t index, int* count);
