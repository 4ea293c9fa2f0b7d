/*
 * Copies a frame's picture size and hold flags into the pass's uniforms, with each flag sent as 0
 * or 1.
 */
#include "face/face_pass.h"

#include "face/face_frame.h"

void FacePass::Picture(const FaceFrame& frame) const {
    Int("Host", 0);
    Vec2("MaxUV", frame.maxUV[0], frame.maxUV[1]);
    Vec2("ImgSize", frame.imgSize[0], frame.imgSize[1]);
}

void FacePass::Holding(const FaceFrame& frame) const {
    Int("StillGate", frame.stillGate ? 1 : 0);
    Int("Hold", frame.hold ? 1 : 0);
    Int("HoldMove", frame.holdMove ? 1 : 0);
}
