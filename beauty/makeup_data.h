// The built-in makeup masks in the canonical face texture space (the mask
// array's makeup layer and the finer makeup texture). Each answers nullptr
// when the data is malformed.
#pragma once

// The mask array's makeup layer (blush, eyeshadow, lower lash line):
// kMaskSize^2 RGBA8 texels, row 0 at v = 0.
const unsigned char* MakeupMaskLayer();
// The makeup texture (lips, eyeliner, brows, lip gradient):
// kMakeupTextureSize^2 RGBA8 texels, row 0 at v = 0.
const unsigned char* MakeupTexturePixels();
