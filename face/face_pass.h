// A face-AI pass: the common pass (gpu/pass.h) with the host picture's uniforms.
#pragma once
#include "gpu/pass.h"

struct FaceFrame;

class FacePass : public Pass {
public:
    using Pass::Pass;

    // "Host" = unit 0, "MaxUV", "ImgSize".
    void Picture(const FaceFrame& frame) const;
    // Whether the faces are held this frame: "StillGate", "Hold", "HoldMove".
    void Holding(const FaceFrame& frame) const;
};
