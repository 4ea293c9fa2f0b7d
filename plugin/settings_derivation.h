// The parameter values as the lower layers take them: each layer gets its own
// settings record, derived here from the stored values once per frame.
#pragma once
#include "beauty/beauty_settings.h"
#include "beauty/shape_settings.h"

// From the stored parameter values, in index order.
BeautySettings DeriveBeautySettings(const float* values);
ShapeSettings DeriveShapeSettings(const float* values);
