// The first of the two passes that write the visible picture: the host picture
// over the whole destination viewport, with whole-body skin where it applies.
#pragma once
#include <cstdint>
#include <string>

#include "beauty/body_skin_inputs.h"
#include "beauty/shader_sources.h"
#include "gpu/screen_quad.h"
#include "gpu/shader_program.h"

struct OutputPassInputs {
    uint32_t hostTexture = 0;
    float viewport[4] = {0, 0, 0, 0};   // destination rectangle "Vp"
    float imgSize[2] = {0, 0};
    float maxUV[2] = {1, 1};
    int32_t exact = 0;
    int32_t showMesh = 0;
    uint32_t skinModel = 0;              // 0 while no skin model exists
    int32_t noiseRows = 0;
    uint32_t twinTexture = 0;
    int32_t twinGuard = 0;
    BodySkinInputs body;
};

class OutputPass {
public:
    bool Build(const std::string& twinGuardSource, const std::string& bodySkinSource = BodySkinOffSource());
    void Release();
    // Draws into the bound framebuffer with the current viewport.
    void Draw(const OutputPassInputs& inputs, const ScreenQuad& quad) const;

private:
    // The body path off: the plain picture, by a program without that path.
    void DrawCopy(const OutputPassInputs& inputs, const ScreenQuad& quad) const;

    ShaderProgram program_;
    ShaderProgram copy_;
};
