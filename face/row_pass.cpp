#include "face/row_pass.h"

#include <algorithm>

void DrawRowPass(const Pass& pass, const RenderTarget& target, int32_t columns, int32_t rows, const ScreenQuad& quad) {
    pass.Draw(target, std::min(columns, target.width), std::clamp(rows, 1, std::max(target.height, 1)), quad);
}
