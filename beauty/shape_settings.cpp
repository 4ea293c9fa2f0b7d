#include "beauty/shape_settings.h"

#include <cmath>

#include "plugin/param_table.h"

// The sixteen controls follow one another in the parameter table.
static_assert(kJaw - kCheekThinning + 1 == kShapeControls, "the shape controls are sixteen in a row");

ShapeSettings DeriveShapeSettings(const float* values) {
    ShapeSettings shape;
    for (int32_t i = 0; i < kShapeControls; ++i) {
        const float value = values[kCheekThinning + i];
        shape.s[i] = value / 100.f;
        if (std::fabs(value) > 0.01f) shape.useWarp = 1;
    }
    return shape;
}
