#include "plugin/param_table.h"

namespace {
constexpr ParamKind S = ParamKind::Standard;
constexpr ParamKind O = ParamKind::Option;
constexpr ParamKind B = ParamKind::Boolean;

const char* const kSmoothModels[] = {"Clear Smooth", "Heavy Smooth", "Fine Smooth", "Balance Smooth"};
const char* const kMakeupLooks[] = {"None", "Natural", "Coral", "Pink", "Rose Red", "Men Natural", "Men K-Style"};
const char* const kLipColors[] = {"Rose", "Coral", "Red", "Pink", "Nude", "Berry"};
const char* const kFaceSizes[] = {"Small", "Large"};
const char* const kFaceNumbers[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
const char* const kHeadWays[] = {"Up", "Left", "Down", "Right"};
const char* const kAlphas[] = {"Picture", "Person"};
}  // namespace

const ParamDef kParamTable[kParamCount] = {
    {"Smooth Model", "Smooth Model", "Base Beauty", 0, 3, 0, O},
    {"Blur Level", "Blur Level", "Base Beauty", 0, 100, 55, S},
    {"Color Level", "Color Level", "Base Beauty", 0, 100, 0, S},
    {"Red Level", "Red Level", "Base Beauty", 0, 100, 0, S},
    {"Face Threed", "Face Threed", "Base Beauty", 0, 100, 0, S},
    {"Eye Bright", "Eye Bright", "Base Beauty", 0, 100, 20, S},
    {"Tooth Whiten", "Tooth Whiten", "Base Beauty", 0, 100, 0, S},
    {"Remove Pouch", "Remove Pouch Strength", "Base Beauty", 0, 100, 0, S},
    {"Remove Folds", "Remove Nasolabial Folds Strength", "Base Beauty", 0, 100, 0, S},
    {"Cheek Thinning", "Cheek Thinning", "Advance Beauty", 0, 100, 26, S},
    {"Eye Enlarging", "Eye Enlarging", "Advance Beauty", 0, 100, 15, S},
    {"Eye Circle", "Intensity Eye Circle", "Advance Beauty", 0, 100, 0, S},
    {"Chin", "Intensity Chin", "Advance Beauty", -50, 50, -8, S},
    {"Forehead", "Intensity Forehead", "Advance Beauty", -50, 50, 4, S},
    {"Nose", "Intensity Nose", "Advance Beauty", 0, 100, 11, S},
    {"Mouth", "Intensity Mouth", "Advance Beauty", -50, 50, 0, S},
    {"Lip Thick", "Intensity Lip Thick", "Advance Beauty", -50, 50, 0, S},
    {"CheekV", "CheekV", "Advance Beauty", 0, 100, 0, S},
    {"Cheek Narrow", "Cheek Narrow", "Advance Beauty", 0, 100, 0, S},
    {"Cheek Short", "Cheek Short", "Advance Beauty", 0, 100, 0, S},
    {"Cheek Small", "Cheek Small", "Advance Beauty", 0, 100, 0, S},
    {"Cheekbones", "Intensity Cheekbones", "Advance Beauty", 0, 100, 0, S},
    {"Philtrum", "Intensity Philtrum", "Advance Beauty", -50, 50, 0, S},
    {"Smile", "Intensity Smile", "Advance Beauty", 0, 100, 0, S},
    {"Jaw", "Jaw", "Advance Beauty", 0, 100, 0, S},
    {"Makeup Look", "Makeup Look", "Makeup", 0, 6, 0, O},
    {"Makeup Amount", "Makeup Amount", "Makeup", 0, 100, 70, S},
    {"Foundation", "Foundation", "Makeup", 0, 100, 45, S},
    {"Lipstick", "Lipstick", "Makeup", 0, 100, 0, S},
    {"Lip Color", "Lip Color", "Makeup", 0, 5, 0, O},
    {"Blush", "Blush", "Makeup", 0, 100, 0, S},
    {"Eyeshadow", "Eyeshadow", "Makeup", 0, 100, 0, S},
    {"Eyebrow", "Eyebrow", "Makeup", 0, 100, 0, S},
    {"Face Size", "Face Size", "Settings", 0, 1, 0, O},
    {"Max Face Number", "Max Face Number", "Settings", 0, 7, 3, O},
    {"Head Way", "Head Way", "Settings", 0, 3, 0, O},
    {"Anti-Flicker", "Anti-Flicker", "Settings", 0, 100, 80, S},
    {"Show Face Mesh", "Show Face Mesh", "Settings", 0, 1, 0, B},
    {"All Skin", "All Skin (side / back views)", "Settings", 0, 1, 1, B},
    {"Alpha", "Alpha", "Settings", 0, 1, 0, O},
};

const char* const* OptionLabels(uint32_t index, int* count) {
    switch (index) {
        case kSmoothModel: *count = 4; return kSmoothModels;
        case kMakeupLook: *count = 7; return kMakeupLooks;
        case kLipColor: *count = 6; return kLipColors;
        case kFaceSize: *count = 2; return kFaceSizes;
        case kMaxFaceNumber: *count = 8; return kFaceNumbers;
        case kAlpha: *count = 2; return kAlphas;
        default: *count = 4; return kHeadWays;
    }
}
