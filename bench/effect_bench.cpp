// The whole effect per frame at 1280 x 720 with every parameter at its
// default, one face, four faces, a group picture and a picture without a
// person, with "All Skin" on (the default) and off, on this machine's GL
// (llvmpipe here: compare ratios, not absolute times).
//
// 1. Velvora.so through plugMain, as a host runs it (host times at 30 frames
//    per second): the median milliseconds per frame, each frame ended by
//    glFinish, and the faces its tracker holds at the end.
// 2. The same frame in this process, with the face AI, the whole-body skin,
//    the beauty passes and the output pass and composite called in the frame
//    driver's order, each phase ended by glFinish: the median of each phase,
//    its share, and the passes per frame (the pass counter of a plugin library
//    is its own, so the in-process chain counts them); then the body skin on a
//    still picture once its mask is valid, and one whole segmentation run for
//    comparison.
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
#include "beauty/shader_sources.h"
#include "body/body_skin.h"
#include "body/body_skin_source.h"
#include "face/face_tracker.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass_counter.h"
#include "gpu/render_target.h"
#include "host/frame_io.h"
#include "host/headless_context.h"
#include "host/picture.h"
#include "host/picture_file.h"
#include "host/plugin_client.h"
#include "net/gpu_net.h"
#include "net/model_data.h"
#include "platform/gl_loader.h"
#include "plugin/param_table.h"
#include "plugin/settings_derivation.h"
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

// The rocket photo scaled to fill the frame: nobody there.
Picture NoFace(const Picture& photo) {
    Picture frame;
    frame.Resize(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int sx = std::min(photo.width - 1, x * photo.width / kWidth);
            const int sy = std::min(photo.height - 1, y * photo.height / kHeight);
            std::memcpy(frame.Row(y) + 4 * x, photo.Row(sy) + 4 * sx, 4);
        }
    return frame;
}

struct PluginFigures {
    double msPerFrame = 0.0;
    int faces = 0;
};

// Velvora.so as a host runs it.
bool RunPlugin(const PluginClient& plugin, const Picture& picture, bool allSkin, int frames, PluginFigures* figures) {
    HostFrame host;
    if (!host.Create(picture.width, picture.height) || !host.Upload(picture)) return false;
    FFGLViewportStruct viewport{0, 0, FFUInt32(picture.width), FFUInt32(picture.height)};
    FFInstanceID instance = plugin.Instantiate(viewport);
    if (instance == nullptr) return false;
    plugin.SetParam(instance, kAllSkin, allSkin ? 1.f : 0.f);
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
    double faceAi = 0.0, body = 0.0, faceBeauty = 0.0, outputComposite = 0.0, total = 0.0;  // medians, ms
    double passes = 0.0, bodyPasses = 0.0;
    int faces = 0;
    int rows = 0;
};

// The effect's parts called as the frame driver calls them, phase by phase.
class InProcessEffect {
public:
    bool Create() {
        return beauty_.BuildPrograms(glsl::plugin_twin_guard, BodySkinSource()) &&
               output_.Build(glsl::plugin_twin_guard, BodySkinSource()) && quad_.Initialise() &&
               beauty_.AcquireMasks() && beauty_.CreateMesh() && tracker_.Setup() &&
               body_.Setup(SlotPreludeSource() + PicturePreludeSource());
    }
    void Release() {
        body_.Teardown();
        tracker_.Release();
        beauty_.ReleaseTargets();
        beauty_.ReleasePrograms();
        output_.Release();
        quad_.Release();
        beauty_.ReleaseMasks();
        beauty_.ReleaseMesh();
    }

    // still: from the eighth frame on the picture counts as still for the body skin.
    bool Run(const Picture& picture, bool allSkin, bool still, int frames, PhaseFigures* figures) {
        HostFrame host;
        if (!host.Create(picture.width, picture.height) || !host.Upload(picture)) return false;
        float values[kParamCount];
        for (uint32_t i = 0; i < kParamCount; ++i) values[i] = kParamTable[i].defaultValue;
        values[kAllSkin] = allSkin ? 1.f : 0.f;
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

        std::vector<double> ai, body, beauty, output, total;
        int64_t passes = 0, bodyPasses = 0;
        for (int i = 0; i < kSettleFrames + frames; ++i) {
            const bool restart = i == 0;
            glFinish();
            const int32_t passStart = PassCounter;
            const Clock::time_point t0 = Clock::now();
            tracker_.Run(host.Texture(), maxUV, picture.width, picture.height, face, restart);
            glFinish();
            const Clock::time_point t1 = Clock::now();

            const BeautySettings settings = DeriveBeautySettings(values);
            const int32_t bodyStart = PassCounter;
            BodySkinInputs bodyInputs;
            if (allSkin) {
                if (tracker_.ContentBoxFrame() < 0 && body_.Phase() == 0) tracker_.RefreshContentBox(host.Texture());
                BodyFrame bf;
                bf.host = host.Texture();
                bf.imgSize[0] = float(picture.width);
                bf.imgSize[1] = float(picture.height);
                bf.box = tracker_.ContentTexture();
                bf.faceTable = tracker_.FaceTexture();
                bf.skinTable = beauty_.SkinModelTexture();
                bf.repeat = tracker_.HistTexture();
                bf.sigma = settings.sigma;
                bf.eps = settings.eps;
                bf.reset = restart;
                bf.faces = beauty_.Slots();
                bf.fps = float(kFps);
                bf.still = still && i >= 8;
                body_.RunFrame(bf);
                bodyInputs.mask = body_.MaskTexture();
                bodyInputs.coefficientA = body_.CoefficientA();
                bodyInputs.coefficientB = body_.CoefficientB();
                bodyInputs.on = body_.MaskValid() ? 1 : 0;
                bodyInputs.blur = settings.blur;
                bodyInputs.detail = settings.texKeep + settings.sharpen;
                bodyInputs.color = settings.color;
                bodyInputs.red = settings.red;
            } else {
                body_.ResetMask();
            }
            const int32_t bodyEnd = PassCounter;
            glFinish();
            const Clock::time_point tb = Clock::now();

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
            frame.settings = settings;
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
            out.body = bodyInputs;
            output_.Draw(out, quad_);
            CompositeTarget composite;
            for (int k = 0; k < 4; ++k) composite.viewport[k] = out.viewport[k];
            composite.body = bodyInputs;
            beauty_.DrawComposite(frame, composite);
            glFinish();
            const Clock::time_point t3 = Clock::now();
            if (i < kSettleFrames) continue;
            ai.push_back(Ms(t0, t1));
            body.push_back(Ms(t1, tb));
            beauty.push_back(Ms(tb, t2));
            output.push_back(Ms(t2, t3));
            total.push_back(Ms(t0, t3));
            passes += PassCounter - passStart;
            bodyPasses += bodyEnd - bodyStart;
            figures->rows = frame.facesToDraw;
            figures->faces = tracker_.FaceCount();
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        figures->faceAi = Median(ai);
        figures->body = Median(body);
        figures->bodyPasses = double(bodyPasses) / frames;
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
    BodySkin body_;
};

// One whole segmentation run, all 59 layers in one go: the cost the body skin
// spreads over eight frames.
double SegmentationRunMs(int runs) {
    const ModelData& model = SegmentationModel();
    GpuNet net;
    if (!net.Build(model.layers, model.layerCount, model.blob, model.atlasRows, model.inputWidth, model.inputHeight, 1))
        return -1.0;
    std::vector<double> times;
    for (int i = 0; i < runs + 1; ++i) {
        glFinish();
        const Clock::time_point start = Clock::now();
        net.Run(1, 0, -1);
        glFinish();
        if (i > 0) times.push_back(Ms(start, Clock::now()));
    }
    net.Teardown();
    return Median(times);
}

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
    Picture astronaut, group, rocket;
    if (!Load("astronaut.png", &astronaut) || !Load("group_four_1280x720.png", &group) || !Load("rocket.png", &rocket))
        return 1;
    const Picture oneFace = OneFace(astronaut), fourFaces = FourFaces(astronaut), noFace = NoFace(rocket);
    const struct {
        const char* name;
        const Picture* picture;
        bool allSkin;
    } scenarios[] = {{"one face, All Skin on", &oneFace, true},
                     {"one face, All Skin off", &oneFace, false},
                     {"no face, All Skin on", &noFace, true},
                     {"no face, All Skin off", &noFace, false},
                     {"four faces", &fourFaces, true},
                     {"group", &group, true}};  // four people; the profile on the right is too weak to track

    PluginClient::EchoLog(false);
    PluginClient plugin;
    if (!plugin.Load(pluginPath)) return std::fprintf(stderr, "%s\n", plugin.Error().c_str()), 1;
    std::printf("whole effect at %d x %d, default settings, %d frames after %d to settle, %s\n", kWidth, kHeight,
                frames, kSettleFrames, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    for (const auto& s : scenarios) {
        PluginFigures so;
        if (!RunPlugin(plugin, *s.picture, s.allSkin, frames, &so))
            return std::fprintf(stderr, "%s: plugin failed\n", s.name), 1;
        std::printf("%-22s Velvora.so through plugMain: %.1f ms per frame (median), %d face%s tracked\n", s.name,
                    so.msPerFrame, so.faces, so.faces == 1 ? "" : "s");
    }
    plugin.Unload();

    InProcessEffect effect;
    if (!effect.Create()) return std::fprintf(stderr, "in-process GL setup failed\n"), 1;
    for (const auto& s : scenarios) {
        PhaseFigures f;
        if (!effect.Run(*s.picture, s.allSkin, false, frames, &f))
            return std::fprintf(stderr, "%s: in-process run failed\n", s.name), 1;
        const double sum = f.faceAi + f.body + f.faceBeauty + f.outputComposite;
        std::printf("%-22s in process, phase by phase: %.1f ms per frame (median), %.1f passes per frame, %d "
                    "face%s tracked, %d slot%s drawn; face AI %.1f ms (%.0f %%), all skin %.1f ms (%.0f %%, %.1f "
                    "passes), face beauty %.1f ms (%.0f %%), output + composite %.1f ms (%.0f %%)\n",
                    s.name, f.total, f.passes, f.faces, f.faces == 1 ? "" : "s", f.rows, f.rows == 1 ? "" : "s",
                    f.faceAi, 100 * f.faceAi / sum, f.body, 100 * f.body / sum, f.bodyPasses, f.faceBeauty,
                    100 * f.faceBeauty / sum, f.outputComposite, 100 * f.outputComposite / sum);
    }
    PhaseFigures still;
    if (!effect.Run(oneFace, true, true, frames, &still)) return std::fprintf(stderr, "still run failed\n"), 1;
    std::printf("%-22s in process: all skin %.2f ms and %.2f passes per frame once the mask is valid (no network)\n",
                "one face, still", still.body, still.bodyPasses);
    const double segmentation = SegmentationRunMs(5);
    std::printf("one whole segmentation run (59 layers at once): %.1f ms (an eighth: %.1f ms)\n", segmentation,
                segmentation / 8.0);
    effect.Release();
    context.Destroy();
    return 0;
}
