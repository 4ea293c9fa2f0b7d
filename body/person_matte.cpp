#include "body/person_matte.h"

#include "gpu/gl.h"
#include "gpu/pass.h"
#include "glsl_sources.h"

namespace {
// The guided filter's window: a Gaussian of this many grid cells (about 16
// picture pixels at HD), several times the mask's error at its edge, so that
// the background colour in a window is mostly marked as background.
constexpr float kWindowCells = 4.f;
// The coefficients are then smoothed over a narrower window: a wide one
// carries the window's mean into flat background next to the person as a halo.
constexpr float kSmoothCells = 1.5f;
// Regularisation of the colour covariance: below this variance a window
// counts as flat and the matte keeps the mask there.
constexpr float kEps = 0.001f;
}  // namespace

bool PersonMatte::Create(const ShaderSource& maskPiece) {
    Release();
    const ShaderSource vertex = ScreenQuadVertexSource();
    const bool ok = statisticsProgram_.Create(vertex, maskPiece + glsl::body_matte_statistics) &&
                    blurProgram_.Create(vertex, maskPiece + glsl::body_matte_blur) &&
                    applyProgram_.Create(vertex, maskPiece + glsl::body_matte_apply) &&
                    statistics_.Create(kGridWidth, kGridHeight, GL_RGBA32F, false, 4) &&
                    sums_.Create(kGridWidth, kGridHeight, GL_RGBA32F, false, 4) &&
                    raw_.Create(kGridWidth, kGridHeight, GL_RGBA32F, false, 1) &&
                    half_.Create(kGridWidth, kGridHeight, GL_RGBA32F, false, 1) &&
                    coefficients_.Create(kGridWidth, kGridHeight, GL_RGBA16F, true, 1);
    if (!ok) Release();
    return ok;
}

void PersonMatte::Release() {
    statisticsProgram_.Release();
    blurProgram_.Release();
    applyProgram_.Release();
    statistics_.Release();
    sums_.Release();
    raw_.Release();
    half_.Release();
    coefficients_.Release();
}

void PersonMatte::Run(const BodyFrame& frame, uint32_t mask, const ScreenQuad& quad) {
    {
        Pass pass(statisticsProgram_, {{"Host", frame.host}, {"BodyM", mask}, {"FaceT", frame.faceTable}});
        pass.Vec2("MaxUV", frame.maxUV[0], frame.maxUV[1]);
        pass.Vec2("ImgSize", frame.imgSize[0], frame.imgSize[1]);
        pass.Int("Faces", frame.faces);
        pass.Vec2("Grid", float(kGridWidth), float(kGridHeight));
        // Every cell is written.
        pass.Draw(statistics_, kGridWidth, kGridHeight, quad, false);
    }
    Blur(statistics_, 4, sums_, 1.f, 0.f, 0, kWindowCells, mask, quad);
    Blur(sums_, 4, raw_, 0.f, 1.f, 1, kWindowCells, mask, quad);
    Blur(raw_, 1, half_, 1.f, 0.f, 0, kSmoothCells, mask, quad);
    Blur(half_, 1, coefficients_, 0.f, 1.f, 0, kSmoothCells, mask, quad);
}

void PersonMatte::Blur(const RenderTarget& source, int32_t planes, const RenderTarget& target, float dirX,
                       float dirY, int32_t mode, float radius, uint32_t mask, const ScreenQuad& quad) {
    const uint32_t t0 = source.Texture(0);
    Pass pass(blurProgram_, {{"BodyM", mask},
                             {"Src0", t0},
                             {"Src1", planes > 1 ? source.Texture(1) : t0},
                             {"Src2", planes > 2 ? source.Texture(2) : t0},
                             {"Src3", planes > 3 ? source.Texture(3) : t0}});
    pass.Vec2("Dir", dirX, dirY);
    pass.Float("Radius", radius);
    pass.Int("Planes", planes);
    pass.Int("Mode", mode);
    pass.Float("Eps", kEps);
    pass.Vec2("Grid", float(kGridWidth), float(kGridHeight));
    pass.Draw(target, kGridWidth, kGridHeight, quad, false);
}

void PersonMatte::Draw(const BodyFrame& picture, const MatteDraw& draw, const ScreenQuad& quad) const {
    Pass pass(applyProgram_, {{"Host", picture.host},
                              {"BodyM", draw.mask},
                              {"MatteAB", draw.coefficients},
                              {"FaceT", picture.faceTable}});
    pass.Int("Faces", picture.faceTable != 0 ? picture.faces : 0);
    pass.Vec2("MaxUV", picture.maxUV[0], picture.maxUV[1]);
    pass.Vec2("ImgSize", picture.imgSize[0], picture.imgSize[1]);
    pass.Vec4("Vp", draw.viewport[0], draw.viewport[1], draw.viewport[2], draw.viewport[3]);
    // Alpha only: the picture drawn before keeps its colour bit for bit.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    pass.BeginOnBound();
    quad.Draw();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
