// Whether the texture name a host hands over for a frame is a 2D texture with
// room for the picture it describes. A name that is no texture, a texture of
// another target (an array, a cube map, a rectangle) or one without storage
// would leave GL errors in the host's context and draw garbage, so the frame
// refuses it instead.
#pragma once
#include "plugin/frame_input.h"

// Also notes whether the texture is sRGB-encoded. Leaves the active unit's 2D
// binding and the GL error state as it found them (an error it causes itself
// is taken back).
bool InputTextureUsable(FrameInput& input);
