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
    // On OBS's graphics thread, inside the parent's drawing.
    void Render();

private:
    bool CreateEffect();
    void ReleaseEffect();
    void ApplyPendingValues();
    // Draws the parent's picture into parent_, as OBS stores pictures.
    bool RenderParent(uint32_t width, uint32_t height);
    // Copies parent_ into picture_ as an FFGL host hands a picture over.
    bool MakeFfglPicture(uint32_t width, uint32_t height);
    // Runs one effect frame from picture_ into output_.
    bool RunEffect(uint32_t width, uint32_t height);
    void DrawOutput(uint32_t width, uint32_t height);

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

    std::mutex valuesLock_;
    float pending_[kParamCount] = {};
    bool pendingChanged_ = false;
};
