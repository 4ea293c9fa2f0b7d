/*
 * Turns the list of control names into #define lines, so the shader's index for a control follows
 * from its place in that list.
 */
#include "beauty/shape_settings.h"

#include <cctype>


ShaderSource ShapeControlDefines() {
    ShaderSource block;
    block.Define("SHAPE_CONTROLS", kShapeControls);
    for (int32_t i = 0; i < kShapeControls; ++i) {
        std::string name = "S_";
        for (const char* c = kShapeControlNames[i]; *c != 0; ++c) {
            // std::isalnum is undefined for negative values, hence unsigned char. "Eye Circle",
            // entry 2, becomes S_EYE_CIRCLE with the value 2.
            const auto letter = static_cast<unsigned char>(*c);
            name += std::isalnum(letter) ? char(std::toupper(letter)) : '_';
        }
        block.Define(name.c_str(), i);
    }
    return block;
}
