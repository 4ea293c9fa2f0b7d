// One "Velvora" filter on an OBS source: one effect instance, made and
// released on OBS's graphics context, fed the parent's picture each frame.
#pragma once
#include <obs-module.h>

#include <mutex>

#include "plugin/param_table.h"

class CFFGLPlugin;

class VelvoraFilter {
public:
    VelvoraFilter(obs_source_t* context, obs_data_t* settings);
    ~VelvoraFilter();
    VelvoraFilter(const VelvoraFilter&) = delete;
    VelvoraFilter& operator=(const VelvoraFilter&) = delete;

    // Settings changed in OBS (any thread); the effect takes them at its next frame.
    void Update(obs_data_t* settings);
    // On OBS's graphics thread, inside the parent's drawing, which OBS has
    // set up in ColorSpace().
    void Render();
    // The space the filter draws in: its source's own among sRGB, 16-bit
    // float sRGB and extended linear (HDR), so OBS converts nothing on the
    // way in and converts the result for the canvas as it would the source.
    gs_color_space ColorSpace() const;

private:
    bool CreateEffect();
    void ReleaseEffect();
    void ApplyPendingValues();
    // Draws the parent's picture into target, in the given space, as OBS stores pictures.
    bool RenderParent(gs_texrender_t* target, gs_color_space space, uint32_t width, uint32_t height);
    // Copies parent_ into picture_ as an FFGL host hands a picture over.
    bool MakeFfglPicture(uint32_t width, uint32_t height);
    // The same from linearParent_, through the curve into the effect's range.
    bool MakeFfglPictureFromLinear(uint32_t width, uint32_t height);
    // Draws parent into picture_ with the technique (its textures set), written without sRGB encoding.
    bool DrawFfglPicture(gs_texture_t* parent, gs_effect_t* effect, const char* technique, uint32_t width,
                         uint32_t height);
    // Runs one effect frame from picture_ into target.
    bool RunEffect(gs_texrender_t* target, uint32_t width, uint32_t height);
    // linearResult_: linearParent_ where the effect kept picture_, linearOutput_ mapped back elsewhere.
    bool MakeLinearResult(gs_color_space space, uint32_t width, uint32_t height);
    void SetRangeTextures(gs_texture_t* source, gs_texture_t* picture, gs_texture_t* result, uint32_t width,
                          uint32_t height);
    // Draws a finished picture into OBS's current target.
    void DrawOutput(gs_texrender_t* picture, uint32_t flip, uint32_t width, uint32_t height);

    obs_source_t* context_;
    CFFGLPlugin* effect_ = nullptr;
    // The parent's picture as OBS draws it: sRGB texture, first row at the top.
    gs_texrender_t* parent_ = nullptr;
    // The same bytes in a plain RGBA8 texture with the first row at the
    // bottom, the effect's input. The effect reads some pictures with
    // texelFetch, which decodes sRGB textures whatever their decode setting,
    // so it must not see OBS's sRGB texture itself.
    gs_texrender_t* picture_ = nullptr;
    // The effect's output, first row at the bottom.
    gs_texrender_t* output_ = nullptr;

    // A source in 16-bit float (high-precision SDR or HDR): its picture as
    // it draws itself, the effect's input and output in the effect's range
    // (hdr_effect_range.effect, which maps both ways), and the result in the
    // source's space. Their textures are made on the first such frame.
    gs_effect_t* rangeEffect_ = nullptr;
    gs_texrender_t* linearParent_ = nullptr;
    gs_texrender_t* linearOutput_ = nullptr;
    gs_texrender_t* linearResult_ = nullptr;

    std::mutex valuesLock_;
    float pending_[kParamCount] = {};
    bool pendingChanged_ = false;
};
