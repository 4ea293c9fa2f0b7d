// The person matte: the person mask refined to the picture's own edges by a
// guided filter with the picture's colour as guide, worked out on a grid over
// the body view and applied per output pixel as alpha.
#pragma once
#include <cstdint>
#include <string>

#include "body/body_frame.h"
#include "gpu/render_target.h"
#include "gpu/screen_quad.h"
#include "gpu/shader_program.h"

// Where the matte is drawn and what it was made with, for one frame.
struct MatteDraw {
    float viewport[4] = {0, 0, 0, 0};  // destination rectangle in the bound framebuffer
    uint32_t mask = 0;             // "BodyM" the coefficients were made with
    uint32_t coefficients = 0;     // "MatteAB"
};

class PersonMatte {
public:
    // Grid of the filter over the body view: cells of about 4 pixels at HD.
    static constexpr int32_t kGridWidth = 320;
    static constexpr int32_t kGridHeight = 180;

    PersonMatte() = default;
    PersonMatte(const PersonMatte&) = delete;
    PersonMatte& operator=(const PersonMatte&) = delete;

    // maskPiece: the preludes, the PHASES line, the mask reading functions and the face area.
    bool Create(const ShaderSource& maskPiece);
    void Release();
    // The filter over the current mask and picture: five passes on the grid.
    // Leaves the framebuffer binding and viewport to the caller.
    void Run(const BodyFrame& frame, uint32_t mask, const ScreenQuad& quad);
    // Writes the matte of picture (its host picture, faces and slot count)
    // into the alpha of the bound framebuffer over the viewport set; the
    // colour channels are left as they are.
    void Draw(const BodyFrame& picture, const MatteDraw& draw, const ScreenQuad& quad) const;
    // (a.rgb, b): the matte at a pixel of colour I is a . I + b.
    uint32_t Coefficients() const { return coefficients_.Texture(0); }

private:
    void Blur(const RenderTarget& source, int32_t planes, const RenderTarget& target, float dirX, float dirY,
              int32_t mode, float radius, uint32_t mask, const ScreenQuad& quad);

    ShaderProgram statisticsProgram_;
    ShaderProgram blurProgram_;
    ShaderProgram applyProgram_;
    RenderTarget statistics_;     // four attachments of sums
    RenderTarget sums_;           // the sums after the first horizontal run
    RenderTarget raw_;            // the coefficients before they are smoothed
    RenderTarget half_;           // the coefficients after the horizontal smoothing
    RenderTarget coefficients_;   // "MatteAB", filtered
};
