// What the host learns before it creates an instance, and the two exported
// entry points' plugin side.
#include "plugin/plugin_identity.h"

#include "plugin/host_log.h"
#include "plugin/velvora.h"

namespace {

CFFGLPlugin* CreateVelvora() { return new Velvora(); }

const CFFGLPluginInfo gPluginInfo(
    CreateVelvora, "VLVR", "Velvora", 2, 1, 2, 0, FF_EFFECT,
    "Velvora: AI face beauty for camera inputs (smoothing, whitening, rosy, face shape, makeup). Faces only.",
    "Velvora by the Velvora team. Face models: MediaPipe (Apache-2.0)");

}  // namespace

const CFFGLPluginInfo& PluginIdentity() { return gPluginInfo; }

extern "C" __attribute__((visibility("default"))) void SetLogCallback(FFLogFunction callback) {
    SetHostLog(callback);
}
