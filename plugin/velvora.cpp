/*
 * Registers the effect's parameters with the host and keeps their values. The constructor walks
 * kParamTable once, describes each row to the host and stores its default in values_. From then on
 * SetFloatParameter fits each number to its row's kind before storing it, and the getters read the
 * stored value back.
 */
#include "plugin/velvora.h"

#include <cmath>
#include <cstdio>

#include "plugin/instance_registry.h"
#include "plugin/slot_allocator.h"

namespace {

// Shared by all instances; hosts ask for display texts from one thread.
char gDisplayText[64];

float Clamp(float value, float minimum, float maximum) {
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    return value;
}

}  // namespace

// One index serves the host, kParamTable and values_ alike, so the table's row order is the
// parameter numbering the host sees; moving a row renumbers the parameters after it.
Velvora::Velvora() : CFFGLPlugin(false) {
    slot_ = TakeSlot();
    SetMinInputs(1);
    SetMaxInputs(1);
    for (uint32_t i = 0; i < kParamCount; ++i) {
        const ParamDef& row = kParamTable[i];
        switch (row.kind) {
            case ParamKind::Option: {
                int count = 0;
                const char* const* labels = OptionLabels(i, &count);
                SetOptionParamInfo(i, row.name, static_cast<FFUInt32>(count), row.defaultValue);
                for (int j = 0; j < count; ++j) SetParamElementInfo(i, static_cast<FFUInt32>(j), labels[j], float(j));
                break;
            }
            case ParamKind::Boolean:
                SetParamInfo(i, row.name, FF_TYPE_BOOLEAN, row.defaultValue > 0.5f);
                break;
            case ParamKind::Integer:
                SetParamInfo(i, row.name, FF_TYPE_INTEGER, row.defaultValue);
                // Set directly for the same reason as the standard kind below: an integer's
                // default may lie above 1.
                FindParamInfo(i)->defaultValue = row.defaultValue;
                SetParamRange(i, row.minimum, row.maximum);
                break;
            case ParamKind::Standard:
                SetParamInfo(i, row.name, FF_TYPE_STANDARD, row.defaultValue);
                // Registration squeezes a standard default into 0..1; ours live in their own ranges.
                FindParamInfo(i)->defaultValue = row.defaultValue;
                SetParamRange(i, row.minimum, row.maximum);
                break;
        }
        SetParamGroup(i, row.group);
        SetParamDisplayName(i, row.displayName, false);
        values_[i] = row.defaultValue;
    }
}

Velvora::~Velvora() {
    ReleaseSlot(slot_);
    UnlistInstance(this);
}

// Fails only for an unknown index. A value out of range is pulled to the nearest limit and still
// counts as success.
FFResult Velvora::SetFloatParameter(unsigned int index, float value) {
    if (index >= kParamCount) return FF_FAIL;
    // Infinities and NaN leave the old value in place. NaN in particular would pass through Clamp
    // unchanged, as both of its comparisons are false.
    if (!std::isfinite(value)) return FF_SUCCESS;
    const ParamDef& row = kParamTable[index];
    switch (row.kind) {
        case ParamKind::Standard:
            values_[index] = Clamp(value, row.minimum, row.maximum);
            break;
        case ParamKind::Integer:
            // Rounded to a whole number, halves away from zero: 2.5 within the range is stored as
            // 3.
            values_[index] = std::round(Clamp(value, row.minimum, row.maximum));
            break;
        case ParamKind::Option:
            values_[index] = Clamp(std::round(value), row.minimum, row.maximum);
            break;
        case ParamKind::Boolean:
            // Exactly 0.5 counts as off, here as in the registered default and the display text.
            values_[index] = value > 0.5f ? 1.f : 0.f;
            break;
    }
    return FF_SUCCESS;
}

float Velvora::GetFloatParameter(unsigned int index) { return index < kParamCount ? values_[index] : 0.f; }

// The returned text lives in the one buffer all instances share, so it holds only until the next
// call on any of them. An unknown index gives null.
char* Velvora::GetParameterDisplay(unsigned int index) {
    if (index >= kParamCount) return nullptr;
    const float value = values_[index];
    switch (kParamTable[index].kind) {
        case ParamKind::Option: {
            int count = 0;
            const char* const* labels = OptionLabels(index, &count);
            const int label = static_cast<int>(value);
            // An option number without a label shows as empty text instead of reading past the
            // labels.
            std::snprintf(gDisplayText, sizeof(gDisplayText), "%s",
                          label >= 0 && label < count ? labels[label] : "");
            break;
        }
        case ParamKind::Boolean:
            std::snprintf(gDisplayText, sizeof(gDisplayText), "%s", value > 0.5f ? "On" : "Off");
            break;
        default:
            std::snprintf(gDisplayText, sizeof(gDisplayText), "%d", static_cast<int>(std::round(value)));
            break;
    }
    return gDisplayText;
}

FFResult Velvora::SetTextParameter(unsigned int, const char*) { return FF_FAIL; }

char* Velvora::GetTextParameter(unsigned int) { return nullptr; }

// Only stores the host's time; nothing is computed from it until the clock is used.
FFResult Velvora::SetTime(double time) {
    clock_.hostTime = time;
    return FF_SUCCESS;
}
