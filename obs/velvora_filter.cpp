/*
 * Runs an FFGL effect as an OBS filter by chaining offscreen passes. Render has the source drawn
 * into a texture, turns that into the plain RGBA8 picture the effect reads, lets the effect draw
 * into another texture, and draws the result into OBS's target. Sources in a float colour space
 * take a longer path, with a conversion before and after the effect. A pass that fails ends the
 * chain, and the source is shown unfiltered. Settings arrive through Update under a mutex and
 * reach the effect at the start of a frame.
 */
#include "obs/velvora_filter.h"

#include "gpu/scoped_keep.h"
#include "obs/picture_sampling.h"
#include "obs/filter_properties.h"
#include "platform/gl.h"
#include "platform/gl_loader.h"
#include "platform/plugin_base.h"
#include "plugin/plugin_identity.h"

namespace glsl {
// obs/hdr_effect_range.effect, built in by obs/CMakeLists.txt.
extern const char obs_hdr_effect_range[];
}  // namespace glsl

VelvoraFilter::VelvoraFilter(obs_source_t* context, obs_data_t* settings) : context_(context) {
    // Fills pending_ before anything can draw, so the first frame starts from the stored settings.
    Update(settings);
    obs_enter_graphics();
    parent_ = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
    picture_ = gs_texrender_create(GS_RGBA_UNORM, GS_ZS_NONE);
    output_ = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
    linearParent_ = gs_texrender_create(GS_RGBA16F, GS_ZS_NONE);
    linearOutput_ = gs_texrender_create(GS_RGBA_UNORM, GS_ZS_NONE);
    linearResult_ = gs_texrender_create(GS_RGBA16F, GS_ZS_NONE);
    char* errors = nullptr;
    // Without a file name: OBS keeps an effect made with one until it shuts
    // down, so each filter would leave its shaders behind.
    rangeEffect_ = gs_effect_create(glsl::obs_hdr_effect_range, nullptr, &errors);
    if (rangeEffect_ == nullptr)
        blog(LOG_WARNING, "Velvora: the HDR range effect did not compile (%s); HDR sources show unchanged",
             errors != nullptr ? errors : "no message");
    // The message buffer belongs to the caller, and bfree accepts null, so this runs whether or
    // not the compilation failed.
    bfree(errors);
    if (!CreateEffect()) blog(LOG_WARNING, "Velvora: the effect could not start; the filter shows its source unchanged");
    obs_leave_graphics();
}

VelvoraFilter::~VelvoraFilter() {
    // Both the effect's GL objects and OBS's own need the graphics context current while they are
    // destroyed.
    obs_enter_graphics();
    ReleaseEffect();
    gs_effect_destroy(rangeEffect_);
    gs_texrender_destroy(linearResult_);
    gs_texrender_destroy(linearOutput_);
    gs_texrender_destroy(linearParent_);
    gs_texrender_destroy(output_);
    gs_texrender_destroy(picture_);
    gs_texrender_destroy(parent_);
    obs_leave_graphics();
}

// As an FFGL host instantiates: entry points loaded once per process, every
// parameter at its default, then GL setup, which undoes itself on failure.
bool VelvoraFilter::CreateEffect() {
    if (!LoadGLOnce()) return false;
    CFFGLPlugin* effect = PluginIdentity().Create();
    if (effect == nullptr) return false;
    for (uint32_t i = 0; i < kParamCount; ++i) effect->SetFloatParameter(i, kParamTable[i].defaultValue);
    const FFGLViewportStruct viewport = {0, 0, 0, 0};
    // The effect gives OBS's GL state back from every call by itself, and a
    // failed GL setup has released what it made.
    if (effect->InitGL(&viewport) != FF_SUCCESS) {
        delete effect;
        return false;
    }
    effect_ = effect;
    std::lock_guard<std::mutex> lock(valuesLock_);
    // The new instance holds defaults, so the stored settings have to be sent to it even if they
    // have not changed.
    pendingChanged_ = true;
    return true;
}

void VelvoraFilter::ReleaseEffect() {
    // Null when the effect never started, in which case there is nothing to undo.
    if (effect_ == nullptr) return;
    effect_->DeInitGL();
    delete effect_;
    effect_ = nullptr;
}

void VelvoraFilter::Update(obs_data_t* settings) {
    std::lock_guard<std::mutex> lock(valuesLock_);
    ReadParameterValues(settings, pending_);
    pendingChanged_ = true;
}

void VelvoraFilter::ApplyPendingValues() {
    // Values are copied under the lock and sent after its release, so a settings change on another
    // thread does not wait for the effect. The flag is cleared in the same locked block as the
    // copy; an Update that comes later sets it again and is picked up at the next frame.
    float values[kParamCount];
    {
        std::lock_guard<std::mutex> lock(valuesLock_);
        if (!pendingChanged_) return;
        pendingChanged_ = false;
        for (uint32_t i = 0; i < kParamCount; ++i) values[i] = pending_[i];
    }
    for (uint32_t i = 0; i < kParamCount; ++i) effect_->SetFloatParameter(i, values[i]);
}

gs_color_space VelvoraFilter::ColorSpace() const {
    const gs_color_space spaces[] = {GS_CS_SRGB, GS_CS_SRGB_16F, GS_CS_709_EXTENDED};
    obs_source_t* target = obs_filter_get_target(context_);
    // Without a target there is nothing to ask, and sRGB is the answer that needs no range
    // conversion.
    return target != nullptr ? obs_source_get_color_space(target, OBS_COUNTOF(spaces), spaces) : GS_CS_SRGB;
}

void VelvoraFilter::Render() {
    obs_source_t* target = obs_filter_get_target(context_);
    obs_source_t* parent = obs_filter_get_parent(context_);
    const uint32_t width = target != nullptr ? obs_source_get_base_width(target) : 0;
    const uint32_t height = target != nullptr ? obs_source_get_base_height(target) : 0;
    const gs_color_space space = ColorSpace();
    const bool linear = space != GS_CS_SRGB;
    // A missing range effect stops the linear path alone; sRGB sources are still filtered without
    // it.
    if (effect_ == nullptr || parent == nullptr || width == 0 || height == 0 || (linear && rangeEffect_ == nullptr)) {
        obs_source_skip_video_filter(context_);
        return;
    }
    ApplyPendingValues();

    gs_blend_state_push();
    // Source times one plus target times zero overwrites the target, so the copies between
    // textures carry colour and alpha over unblended.
    gs_blend_function(GS_BLEND_ONE, GS_BLEND_ZERO);
    // The chain of && is also the order of work: each pass reads what earlier ones drew, and the
    // first false skips the rest.
    const bool ran = linear ? RenderParent(linearParent_, space, width, height) &&
                                  MakeFfglPictureFromLinear(width, height) &&
                                  RunEffect(linearOutput_, width, height) && MakeLinearResult(space, width, height)
                            : RenderParent(parent_, space, width, height) && MakeFfglPicture(width, height) &&
                                  RunEffect(output_, width, height);
    // Popped before the final draw, so that one blends into OBS's target with the state OBS had
    // set.
    gs_blend_state_pop();
    if (!ran) obs_source_skip_video_filter(context_);
    // The effect's picture has its first row at the bottom, as in FFGL; the
    // linear result is back in OBS's order.
    else if (linear) DrawOutput(linearResult_, 0, width, height);
    else DrawOutput(output_, GS_FLIP_V, width, height);
}

bool VelvoraFilter::RenderParent(gs_texrender_t* target, gs_color_space space, uint32_t width, uint32_t height) {
    // A texrender refuses a second begin until it is reset, so without this the next frame would
    // fail.
    gs_texrender_reset(target);
    if (!gs_texrender_begin_with_color_space(target, width, height, space)) return false;
    vec4 clear;
    // Transparent black, so areas the source leaves undrawn do not show the previous frame.
    vec4_zero(&clear);
    gs_clear(GS_CLEAR_COLOR, &clear, 0.f, 0);
    gs_ortho(0.f, float(width), 0.f, float(height), -100.f, 100.f);
    // With the texrender bound, skipping the filter draws its source into that texture.
    obs_source_skip_video_filter(context_);
    gs_texrender_end(target);
    return true;
}

bool VelvoraFilter::MakeFfglPicture(uint32_t width, uint32_t height) {
    gs_texture_t* parent = gs_texrender_get_texture(parent_);
    if (parent == nullptr) return false;
    // The stored sRGB bytes as they are: sampled without decoding (OBS sets
    // GL_SKIP_DECODE_EXT for a texture set this way) and written without encoding.
    gs_effect_t* effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), parent);
    return DrawFfglPicture(parent, effect, "Draw", width, height);
}

bool VelvoraFilter::MakeFfglPictureFromLinear(uint32_t width, uint32_t height) {
    gs_texture_t* parent = gs_texrender_get_texture(linearParent_);
    if (parent == nullptr) return false;
    // The other two textures are set to null: picture_ is about to be drawn into and must not
    // remain an input left over from the frame before.
    SetRangeTextures(parent, nullptr, nullptr, width, height);
    return DrawFfglPicture(parent, rangeEffect_, "ToEffectRange", width, height);
}

bool VelvoraFilter::DrawFfglPicture(gs_texture_t* parent, gs_effect_t* effect, const char* technique, uint32_t width,
                                    uint32_t height) {
    gs_texrender_reset(picture_);
    if (!gs_texrender_begin(picture_, width, height)) return false;
    gs_ortho(0.f, float(width), 0.f, float(height), -100.f, 100.f);
    // The flag is shared by everything drawn in the graphics context, so the caller's value is put
    // back after the draw.
    const bool previous = gs_framebuffer_srgb_enabled();
    gs_enable_framebuffer_srgb(false);
    // OBS stores the top row first; FFGL hosts hand pictures over bottom row first.
    while (gs_effect_loop(effect, technique)) gs_draw_sprite(parent, GS_FLIP_V, width, height);
    gs_enable_framebuffer_srgb(previous);
    gs_texrender_end(picture_);
    return true;
}

bool VelvoraFilter::RunEffect(gs_texrender_t* target, uint32_t width, uint32_t height) {
    gs_texture_t* picture = gs_texrender_get_texture(picture_);
    // In OBS's OpenGL backend this object is a pointer to the GL texture name.
    const GLuint* pictureName = picture != nullptr ? static_cast<const GLuint*>(gs_texture_get_obj(picture)) : nullptr;
    if (pictureName == nullptr) return false;

    gs_texrender_reset(target);
    if (!gs_texrender_begin(target, width, height)) return false;
    FFResult result;
    {
        ScopedPictureSampling sampling(*pictureName);
        // The effect draws into the framebuffer OBS's texrender bound.
        const ScopedKeep target(kKeepDrawFramebuffer);
        // Picture size and allocated size are equal, so the picture fills the whole 0 to 1 range
        // of texture coordinates.
        FFGLTextureStruct texture = {width, height, width, height, *pictureName};
        FFGLTextureStruct* inputs[1] = {&texture};
        // One input, plus the framebuffer the effect has to draw into. Within this block target is
        // the ScopedKeep, not the texrender parameter of the same name.
        ProcessOpenGLStruct frame = {1, inputs, static_cast<FFUInt32>(target.DrawFramebuffer())};
        // The time of the video frame being drawn, the same for every view of it.
        effect_->SetTime(double(obs_get_video_frame_time()) / 1e9);
        result = effect_->ProcessOpenGL(&frame);
    }
    // The result is judged after this call, so a failed frame still leaves begin and end paired.
    // The block above has closed by now, so its two guards end while the texrender is still bound.
    gs_texrender_end(target);
    return result == FF_SUCCESS;
}

bool VelvoraFilter::MakeLinearResult(gs_color_space space, uint32_t width, uint32_t height) {
    gs_texture_t* parent = gs_texrender_get_texture(linearParent_);
    gs_texture_t* picture = gs_texrender_get_texture(picture_);
    gs_texture_t* output = gs_texrender_get_texture(linearOutput_);
    if (parent == nullptr || picture == nullptr || output == nullptr) return false;
    gs_texrender_reset(linearResult_);
    if (!gs_texrender_begin_with_color_space(linearResult_, width, height, space)) return false;
    gs_ortho(0.f, float(width), 0.f, float(height), -100.f, 100.f);
    // Set again for this pass, since MakeFfglPictureFromLinear left picture and result null.
    SetRangeTextures(parent, picture, output, width, height);
    while (gs_effect_loop(rangeEffect_, "FromEffectRange")) gs_draw_sprite(parent, 0, width, height);
    gs_texrender_end(linearResult_);
    return true;
}

void VelvoraFilter::SetRangeTextures(gs_texture_t* source, gs_texture_t* picture, gs_texture_t* result, uint32_t width,
                                     uint32_t height) {
    gs_effect_set_texture(gs_effect_get_param_by_name(rangeEffect_, "source"), source);
    gs_effect_set_texture(gs_effect_get_param_by_name(rangeEffect_, "picture"), picture);
    gs_effect_set_texture(gs_effect_get_param_by_name(rangeEffect_, "result"), result);
    vec2 size;
    vec2_set(&size, float(width), float(height));
    gs_effect_set_vec2(gs_effect_get_param_by_name(rangeEffect_, "size"), &size);
}

void VelvoraFilter::DrawOutput(gs_texrender_t* picture, uint32_t flip, uint32_t width, uint32_t height) {
    gs_texture_t* texture = gs_texrender_get_texture(picture);
    if (texture == nullptr) return;
    gs_effect_t* effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    const bool previous = gs_framebuffer_srgb_enabled();
    // Goes with the sRGB texture read below: for an 8-bit picture, encoding without decoding, or
    // the reverse, would shift its brightness.
    gs_enable_framebuffer_srgb(true);
    // Decoded from sRGB on the way in and encoded again on the way out where
    // the target is 8-bit; a 16-bit float picture and target take neither.
    gs_effect_set_texture_srgb(gs_effect_get_param_by_name(effect, "image"), texture);
    while (gs_effect_loop(effect, "Draw")) gs_draw_sprite(texture, flip, width, height);
    gs_enable_framebuffer_srgb(previous);
}
