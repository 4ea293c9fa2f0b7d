// The whole effect per frame at 1280 x 720 with every parameter at its
// default, one face, four faces and a group picture, on this machine's GL (llvmpipe here:
// compare ratios, not absolute times).
//
// 1. Velvora.so through plugMain, as a host runs it (host times at 30 frames
//    per second): the median milliseconds per frame, each frame ended by
//    glFinish, and the faces its tracker holds at the end.
// 2. The same frame in this process, with the face AI, the beauty passes and
//    the output pass and composite called in the frame driver's order, each
//    phase ended by glFinish: the median of each phase, its share, and the
//    passes per frame (the pass counter of a plugin library is its own, so the
//    in-process chain counts them).
//
// 3. Makeup: one and four faces through plugMain and in process with no makeup
//    ("Foundation" 0), the default ("Makeup Look" "None", "Foundation" 45)
//    and "Makeup Look" "Rose Red"; the cost of makeup is the difference, most
//    of it in the composite (the output + composite phase).
//
//   effect_bench [--frames N] [--plugin PATH]     (default 30 frames after 10 to settle)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "beauty/beauty_renderer.h"
#include "beauty/output_pass.h"
#include "face/face_tracker.h"
#include "ffgl/gl_loader.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass_counter.h"
#include "gpu/render_target.h"
#include "host/frame_io.h"
#include "host/headless_context.h"
#include "host/picture.h"
#include "host/picture_file.h"
#include "host/plugin_client.h"
#include "plugin/param_table.h"
#include "tests/support/effect_instance.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kSettleFrames = 10;
constexpr double kFps = 30.0;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The astronaut portrait scaled to the frame's height, centred on grey.
Picture OneFace(const Picture& photo) {
    Picture frame;
    frame.Resize(kWidth, kHeight);
    const float scale = float(kHeight) / float(photo.height);
    const int side = kHeight, left = (kWidth - side) / 2;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* out = frame.Row(y) + 4 * x;
            if (x < left || x >= left + side) {
                out[0] = out[1] = out[2] = 118;
                out[3] = 255;
                continue;
            }
            const int sx = std::min(photo.width - 1, int((x - left + 0.5f) / scale));
            const int sy = std::min(photo.height - 1, int((y + 0.5f) / scale));
            std::memcpy(out, photo.Row(sy) + 4 * sx, 4);
        }
    return frame;
}

// Four astronaut heads side by side, 320 pixels each, at staggered heights.
Picture FourFaces(const Picture& photo) {
    Picture frame;
    frame.Resize(kWidth, kHeight);
    for (size_t i = 0; i < frame.rgba.size(); ++i) frame.rgba[i] = i % 4 == 3 ? 255 : 118;
    const float scale = 1.17f;
    for (int k = 0; k < 4; ++k) {
        const int top = 60 + 30 * (k % 2);
        for (int y = top; y < std::min(kHeight, top + 400); ++y)
            for (int x = 320 * k; x < 320 * (k + 1); ++x) {
                const int sx = std::min(photo.width - 1, 120 + int((x - 320 * k + 0.5f) / scale));
                const int sy = std::min(photo.height - 1, int((y - top + 0.5f) / scale));
                std::memcpy(frame.Row(y) + 4 * x, photo.Row(sy) + 4 * sx, 4);
            }
    }
    return frame;
}

struct PluginFigures {
    double msPerFrame = 0.0;
    int faces = 0;
};

// Parameters set on top of the defaults.
struct Setting {
    ParamIndex index;
    float value;
};
using Settings = std::vector<Setting>;

// Velvora.so as a host runs it.
bool RunPlugin(const PluginClient& plugin, const Picture& picture, int frames, PluginFigures* figures,
               const Settings& settings = {}) {
    HostFrame host;
    if (!host.Create(picture.width, picture.height) || !host.Upload(picture)) return false;
    FFGLViewportStruct viewport{0, 0, FFUInt32(picture.width), FFUInt32(picture.height)};
    FFInstanceID instance = plugin.Instantiate(viewport);
    if (instance == nullptr) return false;
    for (const Setting& s : settings) plugin.SetParam(instance, s.index, s.value);
    std::vector<double> times;
    bool ok = true;
    for (int i = 0; i < kSettleFrames + frames && ok; ++i) {
        plugin.SetTime(instance, i / kFps);
        host.BindOutput();
        const FFGLTextureStruct input = host.Input();
        glFinish();
        const Clock::time_point start = Clock::now();
        ok = plugin.Process(instance, &input, host.Framebuffer()) == FF_SUCCESS;
        glFinish();
        if (i >= kSettleFrames) times.push_back(Ms(start, Clock::now()));
    }
    figures->msPerFrame = Median(times);
    figures->faces = EffectTracker(instance).FaceCount();
    plugin.Deinstantiate(instance);
    return ok;
}

struct PhaseFigures {
    double faceAi = 0.0, faceBeauty = 0.0, outputComposite = 0.0, total = 0.0;  // medians, ms
    double passes = 0.0;
    int faces = 0;
    int rows = 0;
};

// The effect's parts called as the frame driver calls them, phase by phase.
class InProcessEffect {
public:
    bool Create() {
        return beauty_.BuildPrograms(glsl::plugin_twin_guard) && output_.Build(glsl::plugin_twin_guard) &&
               quad_.Initialise() && beauty_.AcquireMasks() && beauty_.CreateMesh() && tracker_.Setup();
    }
    void Release() {
        tracker_.Release();
        beauty_.ReleaseTargets();
        beauty_.ReleasePrograms();
        output_.Release();
        quad_.Release();
        beauty_.ReleaseMasks();
        beauty_.ReleaseMesh();
    }

    bool Run(const Picture& picture, int frames, PhaseFigures* figures, const Settings& settings = {}) {
        HostFrame host;
        if (!host.Create(picture.width, picture.height) || !host.Upload(picture)) return false;
        float values[kParamCount];
        for (uint32_t i = 0; i < kParamCount; ++i) values[i] = kParamTable[i].defaultValue;
        for (const Setting& s : settings) values[s.index] = s.value;
        const int32_t slots = int32_t(values[kMaxFaceNumber]) + 1;
        if (!beauty_.MakeTargets(slots)) return false;

        FaceSettings face;
        face.maxFaces = slots;
        face.smallFaces = values[kFaceSize] < 0.5f ? 1 : 0;
        face.searchInterval = values[kAllSkin] > 0.5f ? 3 : 1;
        face.headWay = int32_t(values[kHeadWay]);
        face.fps = float(kFps);
        face.smoothing = 0.25f + 0.75f * values[kAntiFlicker] / 100.f;
        const float maxUV[2] = {1.f, 1.f};

        std::vector<double> ai, beauty, output, total;
        int64_t passes = 0;
        for (int i = 0; i < kSettleFrames + frames; ++i) {
            const bool restart = i == 0;
            glFinish();
            const int32_t passStart = PassCounter;
            const Clock::time_point t0 = Clock::now();
            tracker_.Run(host.Texture(), maxUV, picture.width, picture.height, face, restart);
            glFinish();
            const Clock::time_point t1 = Clock::now();

            if (restart) beauty_.Restart();
            beauty_.HoldCounterWithoutModel();
            BeautyFrame frame;
            frame.host = host.Texture();
            frame.imgSize[0] = float(picture.width);
            frame.imgSize[1] = float(picture.height);
            frame.fps = float(kFps);
            frame.faces.faceTable = tracker_.FaceTexture();
            frame.faces.facePrevious = tracker_.FacePrevTexture();
            frame.faces.landmarks = tracker_.LandmarkTexture();
            frame.faces.landmarksPrevious = tracker_.LandmarkPrevTexture();
            frame.faces.rows = tracker_.FaceRows();
            frame.faces.repeatPredicted = tracker_.PredictedRepeatThisFrame();
            frame.faces.detectionApplied = tracker_.DetectionAppliedThisFrame();
            frame.facesToDraw = std::min(beauty_.Slots(), frame.faces.rows);
            frame.settings = DeriveBeautySettings(values);
            if (frame.facesToDraw > 0) beauty_.RunFacePasses(frame, quad_);
            glFinish();
            const Clock::time_point t2 = Clock::now();

            host.BindOutput();
            OutputPassInputs out;
            out.hostTexture = host.Texture();
            out.viewport[2] = float(picture.width);
            out.viewport[3] = float(picture.height);
            out.imgSize[0] = float(picture.width);
            out.imgSize[1] = float(picture.height);
            out.exact = 1;
            out.skinModel = beauty_.SkinModelTexture();
            out.noiseRows = beauty_.Slots();
            output_.Draw(out, quad_);
            CompositeTarget composite;
            for (int k = 0; k < 4; ++k) composite.viewport[k] = out.viewport[k];
            beauty_.DrawComposite(frame, composite);
            glFinish();
            const Clock::time_point t3 = Clock::now();
            if (i < kSettleFrames) continue;
            ai.push_back(Ms(t0, t1));
            beauty.push_back(Ms(t1, t2));
            output.push_back(Ms(t2, t3));
            total.push_back(Ms(t0, t3));
            passes += PassCounter - passStart;
            figures->rows = frame.facesToDraw;
            figures->faces = tracker_.FaceCount();
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        figures->faceAi = Median(ai);
        figures->faceBeauty = Median(beauty);
        figures->outputComposite = Median(output);
        figures->total = Median(total);
        figures->passes = double(passes) / frames;
        return true;
    }

private:
    FaceTracker tracker_;
    BeautyRenderer beauty_;
    OutputPass output_;
    ScreenQuad quad_;
};

bool Load(const std::string& name, Picture* picture) {
    std::string error;
    if (ReadPicture(std::string(VELVORA_SOURCE_DIR) + "/tests/data/" + name, picture, &error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 30;
    std::string pluginPath = VELVORA_PLUGIN_PATH;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--plugin") == 0) pluginPath = argv[i + 1];
    }
    HeadlessContext context;
    if (!context.Create(4, 1) || !LoadGLOnce()) return std::fprintf(stderr, "no OpenGL 4.1 context\n"), 1;
    Picture astronaut, group;
    if (!Load("astronaut.png", &astronaut) || !Load("group_four_1280x720.png", &group)) return 1;
    const struct {
        const char* name;
        Picture picture;
    } scenarios[] = {{"one face", OneFace(astronaut)},
                     {"four faces", FourFaces(astronaut)},
                     {"group", group}};  // four people; the profile on the right is too weak to track

    PluginClient::EchoLog(false);
    PluginClient plugin;
    if (!plugin.Load(pluginPath)) return std::fprintf(stderr, "%s\n", plugin.Error().c_str()), 1;
    std::printf("whole effect at %d x %d, default settings, %d frames after %d to settle, %s\n", kWidth, kHeight,
                frames, kSettleFrames, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    for (const auto& s : scenarios) {
        PluginFigures so;
        if (!RunPlugin(plugin, s.picture, frames, &so)) return std::fprintf(stderr, "%s: plugin failed\n", s.name), 1;
        std::printf("%-10s Velvora.so through plugMain: %.1f ms per frame (median), %d face%s tracked\n", s.name,
                    so.msPerFrame, so.faces, so.faces == 1 ? "" : "s");
    }

    const struct {
        const char* name;
        Settings settings;
    } makeups[] = {{"no makeup", {{kFoundation, 0.f}}},
                   {"default (None, Foundation 45)", {}},
                   {"Rose Red", {{kMakeupLook, 4.f}}}};
    std::vector<std::vector<double>> makeupMs;
    for (int k = 0; k < 2; ++k) {
        const auto& s = scenarios[k];
        makeupMs.emplace_back();
        for (const auto& m : makeups) {
            PluginFigures so;
            if (!RunPlugin(plugin, s.picture, frames, &so, m.settings))
                return std::fprintf(stderr, "%s: plugin failed\n", s.name), 1;
            makeupMs.back().push_back(so.msPerFrame);
            std::printf("%-10s makeup %-30s Velvora.so: %.1f ms per frame (median), %d face%s tracked\n", s.name,
                        m.name, so.msPerFrame, so.faces, so.faces == 1 ? "" : "s");
        }
    }
    plugin.Unload();

    InProcessEffect effect;
    if (!effect.Create()) return std::fprintf(stderr, "in-process GL setup failed\n"), 1;
    for (const auto& s : scenarios) {
        PhaseFigures f;
        if (!effect.Run(s.picture, frames, &f)) return std::fprintf(stderr, "%s: in-process run failed\n", s.name), 1;
        const double sum = f.faceAi + f.faceBeauty + f.outputComposite;
        std::printf("%-10s in process, phase by phase: %.1f ms per frame (median), %.1f passes per frame, %d "
                    "face%s tracked, %d slot%s drawn; face AI %.1f ms (%.0f %%), face beauty %.1f ms (%.0f %%), output + composite "
                    "%.1f ms (%.0f %%)\n",
                    s.name, f.total, f.passes, f.faces, f.faces == 1 ? "" : "s", f.rows, f.rows == 1 ? "" : "s", f.faceAi, 100 * f.faceAi / sum,
                    f.faceBeauty, 100 * f.faceBeauty / sum, f.outputComposite, 100 * f.outputComposite / sum);
    }
    for (int k = 0; k < 2; ++k) {
        const auto& s = scenarios[k];
        std::vector<PhaseFigures> phases;
        for (const auto& m : makeups) {
            PhaseFigures f;
            if (!effect.Run(s.picture, frames, &f, m.settings))
                return std::fprintf(stderr, "%s: in-process run failed\n", s.name), 1;
            phases.push_back(f);
            std::printf("%-10s makeup %-30s in process: %.1f ms per frame, output + composite %.2f ms\n", s.name,
                        m.name, f.total, f.outputComposite);
        }
        std::printf("%-10s cost of Rose Red over no makeup: %+.1f ms per frame through plugMain (%+.0f %%), output "
                    "+ composite x%.2f in process\n",
                    s.name, makeupMs[size_t(k)][2] - makeupMs[size_t(k)][0],
                    100.0 * (makeupMs[size_t(k)][2] / makeupMs[size_t(k)][0] - 1.0),
                    phases[2].outputComposite / phases[0].outputComposite);
    }
    effect.Release();
    context.Destroy();
    return 0;
}
