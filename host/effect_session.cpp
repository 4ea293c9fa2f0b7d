/*
 * Runs one plugin instance, and extra copies if asked, on a GL context that the session owns.
 * Start must succeed first, as it builds what the rest uses; each frame then goes through Upload,
 * Process and ReadOutput. The copies sample the first frame's input texture but draw into their
 * own targets, paired by index in copies_ and copyTargets_.
 */
#include "host/effect_session.h"

#include "platform/gl_loader.h"

// Members are destroyed only after this body, when the context is gone, so copyTargets_ is cleared
// here while GL deletes still work. frame_ is destroyed later with zeroed names and makes no GL
// call.
EffectSession::~EffectSession() {
    for (FFInstanceID copy : copies_) plugin_.Deinstantiate(copy);
    copyTargets_.clear();
    if (instance_ != nullptr) plugin_.Deinstantiate(instance_);
    frame_.Release();
    context_.Release();
}

// A failure returns without undoing earlier steps; the destructor releases whatever was made.
bool EffectSession::Start(int width, int height, const std::vector<ParamSetting>& settings, std::string* error,
                          int copies) {
    if (!context_.Create(4, 1)) {
        *error = "no OpenGL 4.1 context: " + context_.Error();
        return false;
    }
    if (!LoadGLOnce()) {
        *error = "cannot load the OpenGL entry points";
        return false;
    }
    if (!frame_.Create(width, height)) {
        *error = "cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " frame on this GPU";
        return false;
    }
    FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)};
    instance_ = plugin_.Instantiate(viewport);
    if (instance_ == nullptr) {
        *error = "the plugin failed to start (its log above says why)";
        return false;
    }
    for (const ParamSetting& setting : settings) {
        if (plugin_.SetParam(instance_, setting.index, setting.value) != FF_SUCCESS) {
            *error = "the plugin refused parameter " + std::to_string(setting.index);
            return false;
        }
    }
    matteAlpha_ = MatteAlphaWanted(plugin_, settings);
    // The first instance counts as copy 1, so copies = 3 adds two here, named 2 and 3 in errors.
    for (int k = 1; k < copies; ++k) {
        auto target = std::make_unique<HostFrame>();
        if (!target->Create(width, height)) {
            *error = "cannot make a framebuffer for copy " + std::to_string(k + 1);
            return false;
        }
        FFInstanceID copy = plugin_.Instantiate(viewport);
        if (copy == nullptr) {
            *error = "the plugin failed to start copy " + std::to_string(k + 1);
            return false;
        }
        // Stored before the parameters are set, so a refused one still leaves this copy where the
        // destructor finds it.
        copyTargets_.push_back(std::move(target));
        copies_.push_back(copy);
        for (const ParamSetting& setting : settings) {
            if (plugin_.SetParam(copy, setting.index, setting.value) != FF_SUCCESS) {
                *error = "the plugin refused parameter " + std::to_string(setting.index);
                return false;
            }
        }
    }
    return true;
}

bool EffectSession::Process(double seconds, std::string* error) {
    plugin_.SetTime(instance_, seconds);
    frame_.BindOutput();
    FFGLTextureStruct input = frame_.Input();
    if (plugin_.Process(instance_, &input, frame_.Framebuffer()) != FF_SUCCESS) {
        *error = "the plugin failed to process a frame";
        return false;
    }
    for (size_t k = 0; k < copies_.size(); ++k) {
        plugin_.SetTime(copies_[k], seconds);
        copyTargets_[k]->BindOutput();
        if (plugin_.Process(copies_[k], &input, copyTargets_[k]->Framebuffer()) != FF_SUCCESS) {
            *error = "copy " + std::to_string(k + 2) + " of the plugin failed to process a frame";
            return false;
        }
    }
    // The last copy leaves its own target bound, so the first one's is bound again for whatever
    // follows.
    frame_.BindOutput();
    return true;
}

bool EffectSession::ReadOutput(Picture* result, std::string* error) {
    if (!frame_.ReadOutput(result, matteAlpha_)) {
        *error = "cannot read the frame back from the GPU";
        return false;
    }
    return true;
}
