/*
 * Runs a plugin on a picture in stages, each tried only if the one before succeeded: context, GL
 * entry points, plugin, instance, then the frame loop, which ends at the first failed Process, and
 * the read-back.
 */
#include "tests/obs/ffgl_reference.h"

#include "host/frame_io.h"
#include "host/headless_context.h"
#include "platform/gl_loader.h"

bool RunFfglPlugin(const Picture& input, int frames, Picture* output, std::vector<PluginParam>* params,
                   std::string* error) {
    HeadlessContext context;
    if (!context.Create()) {
        *error = "headless context: " + context.Error();
        return false;
    }
    if (!LoadGLOnce()) {
        *error = "GL entry points missing";
        return false;
    }
    PluginClient plugin;
    if (!plugin.Load(VELVORA_PLUGIN_PATH)) {
        *error = "Velvora.so: " + plugin.Error();
        return false;
    }
    *params = plugin.Params();
    bool ok = false;
    {
        // The inner braces end the frame's life before the plugin is unloaded and the context
        // released, so its destructor runs while both are still there.
        HostFrame frame;
        const FFGLViewportStruct viewport{0, 0, FFUInt32(input.width), FFUInt32(input.height)};
        FFInstanceID instance = nullptr;
        if (frame.Create(input.width, input.height) && frame.Upload(input) &&
            (instance = plugin.Instantiate(viewport)) != nullptr) {
            const FFGLTextureStruct texture = frame.Input();
            ok = true;
            for (int i = 0; i < frames && ok; ++i) {
                // Time follows the frame index, not a clock: with 30 frames the last is drawn at
                // 29 / 30 = 0.967 s.
                plugin.SetTime(instance, i / 30.0);
                frame.BindOutput();
                ok = plugin.Process(instance, &texture, frame.Framebuffer()) == FF_SUCCESS;
            }
            ok = ok && frame.ReadOutput(output);
            plugin.Deinstantiate(instance);
        }
        if (!ok) *error = "the FFGL plugin did not run";
    }
    plugin.Unload();
    context.Release();
    return ok;
}
