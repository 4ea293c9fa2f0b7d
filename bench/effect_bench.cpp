// The whole effect per frame at 1280 x 720 with every parameter at its
// default, one face, four faces and a group picture, on this machine's GL (llvmpipe here:
// compare ratios, not absolute times). Through plugMain, frames with the
// default face shape and frames with every shape control at 0 (no warp
// draw, no warp lookup) take turns, so that both see the same load on the
// machine; the difference is the warp's share of the frame.
//
// 1. Velvora.so through plugMain, as a host runs it (host times at 30 frames
//    per second): the median milliseconds per frame, each frame ended by
//    glFinish, and the faces its tracker holds at the end.
// 2. The same frame in this process, with the face AI, the beauty passes and
//    the output pass and composite called in the frame driver's order, each
//    phase ended by glFinish: the median of each phase, its share, and the
//    passes per frame (the pass counter of a plugin library is its own, so the
//    in-process chain counts them). Beside each frame the warp is timed on its
//    own: its draw once more, and the composite with and without its lookup.
//
// 3. "All Skin" on and off, one face and a picture without a person: the same
//    figures with the whole-body skin as its own phase; then the body skin on
//    a still picture once its mask is valid, and one whole segmentation run
//    for comparison.
//
// 4. Makeup at one and four faces: no makeup ("Foundation" 0), the default
//    ("Makeup Look" "None", "Foundation" 45) and "Makeup Look" "Rose Red",
//    taking turns frame by frame in one instance (every value takes effect on
//    the next frame), so that the load of the machine and the work done every
//    few frames fall on all three alike:
//    the median per frame through plugMain, and in process the median of the
//    composite alone (where makeup is painted), drawn once per variant over
//    the same face passes of every frame.
//
// 3. Copies of Velvora.so on one context over the same camera picture (one
//    face), as a host with the camera on several layers runs them: 1, 2 and 4
//    copies, for new pictures every frame, a picture repeated every second
//    frame and a still picture; milliseconds and passes per host frame (all
//    copies) and the ratio to one copy. Copies share after about 95 frames
//    (60 stable frames, then 30 identical comparisons) on new pictures; on
//    repeated pictures only the changed ones count as moving, and on a still
//    picture comparisons thin out to one in 16 frames before the 16 identical
//    ones a still lead needs, so those settle longer.
//
// 6. The cost report (also alone with --cost-only 1): no face, one face,
//    three and four faces, each with new pictures, each picture twice and a
//    still picture: per phase and per frame the passes, fragment-shader
//    invocations and bytes the passes write, the clears and the bytes they
//    write, the GPU memory one instance holds and what a second copy holds
//    once it follows the first (with its settings and with its own beauty),
//    ms per frame, and the one-face frame against the CPU reference's face
//    landmark plus detector runs; then five alternated rounds of the effect
//    and the CPU reference: one face against landmark plus detector, three
//    faces against three landmark runs.
//
// 7. The "real webcam" camera (also alone with --webcam-only 1): the fetched
//    webcam clip (tools/fetch_footage.sh) as a webcam in dim light delivers
//    it, a new picture on irregular frames (about 12 of 25 a second) and exact
//    repeats between, once at the clip's speed and once with frames dropped
//    (every move twice as fast), through the face AI alone: mesh and detector
//    runs per new picture and per frame, mesh runs on repeated pictures, the
//    tracker's skips, and the face AI's milliseconds per frame.
//
//   effect_bench [--frames N] [--plugin PATH] [--copies-frames N] [--copies-only 1]
//                [--cost-frames N] [--cost-only 1] [--whole-tiles 1] [--webcam-only 1]
//   --whole-tiles 1: the in-process cost report with the tile denoise, the
//   guided filter and the composite working over whole tiles (the figures
//   before they left out what no face pixel reads or keeps).
//   (default 30 frames after 10 to settle; copies: 10 frames after 100, 160 or 320; cost: 8 + 8 after 10)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "bench/bench_timing.h"
#include "bench/segmentation_run.h"
#include "beauty/beauty_renderer.h"
#include "beauty/shader_sources.h"
#include "body/body_skin.h"
#include "body/body_skin_source.h"
#include "beauty/face_mesh.h"
#include "beauty/face_warp.h"
#include "beauty/output_pass.h"
#include "face/face_tracker.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass_cost.h"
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
#include "plugin/frame_stats.h"
#include "plugin/param_table.h"
#include "plugin/settings_derivation.h"
#include "plugin/sharing_state.h"
#include "tests/support/effect_instance.h"
#include "tests/support/gl_objects.h"
#include "tests/support/test_seam.h"
#include "tests/support/tflite_reference.h"
#include "tests/support/webcam_footage.h"
#include "tools/network_tables.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kSettleFrames = 10;
constexpr double kFps = 30.0;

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

// Astronaut heads side by side, 320 pixels each, at staggered heights; the
// places of heads left out stay grey.
Picture HeadsSideBySide(const Picture& photo, int heads) {
    Picture frame;
    frame.Resize(kWidth, kHeight);
    for (size_t i = 0; i < frame.rgba.size(); ++i) frame.rgba[i] = i % 4 == 3 ? 255 : 118;
    const float scale = 1.17f;
    for (int k = 0; k < heads && k < 4; ++k) {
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

// The variant of frame i when n variants take turns: the order rotates every
// round, so that work the effect does every few frames falls on each alike.
size_t Turn(int i, size_t n) { return (size_t(i) % n + size_t(i) / n) % n; }

// Parameters set on top of the defaults; frames take turns between variants.
struct Setting {
    ParamIndex index;
    float value;
};
using Settings = std::vector<Setting>;

struct PluginFigures {
    double msPerFrame = 0.0;
    std::vector<double> msPerVariant;  // medians, each variant's frames
    int faces = 0;
};

// Velvora.so as a host runs it; frame i after the settling has variant i mod n.
bool RunPlugin(const PluginClient& plugin, const Picture& picture, int frames, PluginFigures* figures,
               const std::vector<Settings>& variants = {Settings{}}) {
    HostFrame host;
    if (!host.Create(picture.width, picture.height) || !host.Upload(picture)) return false;
    FFGLViewportStruct viewport{0, 0, FFUInt32(picture.width), FFUInt32(picture.height)};
    FFInstanceID instance = plugin.Instantiate(viewport);
    if (instance == nullptr) return false;
    const size_t n = variants.size();
    std::vector<double> times;
    std::vector<std::vector<double>> variantTimes(n);
    bool ok = true;
    for (int i = 0; i < kSettleFrames + frames * int(n) && ok; ++i) {
        for (const Setting& s : variants[Turn(i, n)]) plugin.SetParam(instance, s.index, s.value);
        plugin.SetTime(instance, i / kFps);
        host.BindOutput();
        const FFGLTextureStruct input = host.Input();
        glFinish();
        const Clock::time_point start = Clock::now();
        ok = plugin.Process(instance, &input, host.Framebuffer()) == FF_SUCCESS;
        glFinish();
        if (i < kSettleFrames) continue;
        times.push_back(Ms(start, Clock::now()));
        variantTimes[Turn(i, n)].push_back(times.back());
    }
    figures->msPerFrame = Median(times);
    for (const auto& t : variantTimes) figures->msPerVariant.push_back(Median(t));
    figures->faces = EffectTracker(instance).FaceCount();
    plugin.Deinstantiate(instance);
    return ok;
}

// Cost figures of one phase per frame, from the pass tally (gpu/pass_cost.h).
struct PhaseCost {
    double passes = 0.0, fragments = 0.0, bytes = 0.0;
    double clears = 0.0, clearBytes = 0.0;  // framebuffers cleared, bytes the clears write
};
enum Phase { kPhaseFaceAi, kPhaseAllSkin, kPhaseFaceBeauty, kPhaseOutput, kPhaseCount };

// The cost report of a run: the mean per frame of every phase.
struct CostFigures {
    PhaseCost phase[kPhaseCount];
    int frames = 0;
    double ms = 0.0;     // median per frame, from the frames with the tally off
    double cpuMs = 0.0;  // the same frames' median process CPU time
    double meshRuns = 0.0, detectorRuns = 0.0;  // per frame, all measured frames
    double reachShare = -1.0;  // of the drawn faces' tiles, the share the heavy passes work on (last frame)
};

// Picture i of a camera: picturesEvery 0 a still picture, 1 a new one every
// frame, 2 each one twice.
Picture Camera(const Picture& picture, int frame);

struct PhaseFigures {
    double faceAi = 0.0, body = 0.0, faceBeauty = 0.0, outputComposite = 0.0, total = 0.0;  // medians, ms
    double composite = 0.0;  // the composite's part of outputComposite, median, ms
    // The same phases in process CPU time (llvmpipe's threads included), medians, ms.
    double cpuPhase[4] = {0.0, 0.0, 0.0, 0.0};
    double bodyPasses = 0.0;
    std::vector<double> compositePerVariant;  // the composite alone, medians, ms
    // The warp on its own, measured on each frame beside it: the warp draw
    // again, and the composite with and without the warp lookup back to back.
    double warpDraw = 0.0, warpLookup = 0.0;  // medians, ms
    double warpPasses = 0.0;
    double passes = 0.0;
    int faces = 0;
    int rows = 0;
};

// The effect's parts called as the frame driver calls them, phase by phase.
class InProcessEffect {
public:
    bool Create() {
        return beauty_.CreatePrograms(glsl::plugin_twin_guard, BodySkinSource()) &&
               output_.Create(glsl::plugin_twin_guard, BodySkinSource()) && quad_.Create() &&
               beauty_.AcquireMasks() && beauty_.CreateMesh() && tracker_.Create() &&
               body_.Create(SlotPreludeSource() + PicturePreludeSource()) && warp_.Create() && mesh_.Create();
    }
    // The tile denoise, guided filter and composite over whole tiles, as
    // before they left out what no face pixel reads or keeps: the figures to
    // compare with.
    void WorkOnWholeTiles(bool whole) { TestSeam::WorkOnWholeTiles(beauty_, whole); }
    void Release() {
        body_.Release();
        tracker_.Release();
        beauty_.ReleaseTargets();
        beauty_.ReleasePrograms();
        output_.Release();
        quad_.Release();
        beauty_.ReleaseMasks();
        beauty_.ReleaseMesh();
        warp_.Release();
        mesh_.Release();
    }

    // still: from the eighth frame on the picture counts as still for the body skin.
    // With cost, every second measured frame runs with the pass tally on and
    // gives the cost figures, the others the times; the camera then shows a
    // new picture every picturesEvery frames (0: the same picture throughout).
    bool Run(const Picture& picture, int frames, PhaseFigures* figures,
             const std::vector<Settings>& variants = {Settings{}}, bool allSkin = true, bool still = false,
             CostFigures* cost = nullptr, int picturesEvery = 0) {
        HostFrame host;
        if (!host.Create(picture.width, picture.height) || !host.Upload(picture)) return false;
        int64_t costPasses[kPhaseCount] = {0, 0, 0, 0};
        PassCostTally costTally[kPhaseCount];
        float values[kParamCount];
        DefaultParameterValues(values);
        values[kAllSkin] = allSkin ? 1.f : 0.f;
        const size_t n = variants.size();
        std::vector<std::vector<double>> variantComposite(n);
        FaceSettings face = DeriveFaceSettings(values);
        if (!beauty_.MakeTargets(face.maxFaces)) return false;
        face.fps = float(kFps);
        const float maxUV[2] = {1.f, 1.f};

        std::vector<double> ai, body, beauty, output, composited, total, warpDraw, warpLookup;
        std::vector<double> cpuPhase[4];
        int64_t passes = 0, warpPasses = 0, bodyPasses = 0;
        const int runFrames = kSettleFrames + frames * int(n) * (cost != nullptr ? 2 : 1);
        FaceTrackerCounters runsAtStart;
        std::vector<double> cpu;
        for (int i = 0; i < runFrames; ++i) {
            for (const Setting& s : variants[Turn(i, n)]) values[s.index] = s.value;
            const bool restart = i == 0;
            if (i == kSettleFrames) runsAtStart = tracker_.Counters();
            if (picturesEvery > 0 && i > 0 && i % picturesEvery == 0 && !host.Upload(Camera(picture, i / picturesEvery)))
                return false;
            // Frames 1 and 2 of every four: a picture shown twice is then new in
            // half the cost frames and repeated in the other half.
            const bool costFrame = cost != nullptr && i >= kSettleFrames && Turn(i, 2) == 1;
            // Closes a phase of a cost frame: its tally (passes include the
            // output pass and the composite, which the pass counter leaves out).
            auto endPhase = [&](Phase phase) {
                if (!costFrame) return;
                const PassCostTally t = PassCostRead();
                PassCostEnable(false);
                PassCostEnable(true);
                costPasses[phase] += t.passes;
                costTally[phase].fragments += t.fragments;
                costTally[phase].bytes += t.bytes;
                costTally[phase].clears += t.clears;
                costTally[phase].clearBytes += t.clearBytes;
            };
            glFinish();
            if (costFrame) PassCostEnable(true);
            const int32_t passStart = PassCounter;
            const double cpu0 = ProcessCpuMs();
            const Clock::time_point t0 = Clock::now();
            tracker_.Run(host.Texture(), maxUV, picture.width, picture.height, face, restart);
            glFinish();
            const Clock::time_point t1 = Clock::now();
            const double cpu1 = ProcessCpuMs();
            endPhase(kPhaseFaceAi);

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
            const double cpuB = ProcessCpuMs();
            endPhase(kPhaseAllSkin);

            // As the plugin's frame driver: the targets kept, and sized, for the slots in use.
            beauty_.KeepTargets(tracker_.FaceRows(), tracker_.KnownSlotsInUse());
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
            frame.faces.pose = tracker_.PoseTexture();
            frame.faces.rows = tracker_.FaceRows();
            frame.faces.repeatPredicted = tracker_.PredictedRepeatThisFrame();
            frame.faces.detectionApplied = tracker_.DetectionAppliedThisFrame();
            frame.facesToDraw = std::min(beauty_.Slots(), frame.faces.rows);
            frame.settings = settings;
            frame.shape = DeriveShapeSettings(values);
            if (frame.facesToDraw > 0) beauty_.RunFacePasses(frame, quad_);
            glFinish();
            const Clock::time_point t2 = Clock::now();
            const double cpu2 = ProcessCpuMs();
            endPhase(kPhaseFaceBeauty);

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
            out.cover = beauty_.CoverOf(frame);
            output_.Draw(out, quad_);
            glFinish();
            const Clock::time_point tc = Clock::now();
            CompositeTarget composite;
            for (int k = 0; k < 4; ++k) composite.viewport[k] = out.viewport[k];
            composite.body = bodyInputs;
            beauty_.DrawComposite(frame, composite);
            glFinish();
            const Clock::time_point t3 = Clock::now();
            endPhase(kPhaseOutput);
            if (costFrame) {
                PassCostEnable(false);
                cost->frames += 1;
            }
            if (i < kSettleFrames || costFrame) continue;
            const double cpu3 = ProcessCpuMs();
            cpu.push_back(cpu3 - cpu0);
            cpuPhase[0].push_back(cpu1 - cpu0);
            cpuPhase[1].push_back(cpuB - cpu1);
            cpuPhase[2].push_back(cpu2 - cpuB);
            cpuPhase[3].push_back(cpu3 - cpu2);
            composited.push_back(Ms(tc, t3));
            ai.push_back(Ms(t0, t1));
            body.push_back(Ms(t1, tb));
            beauty.push_back(Ms(tb, t2));
            output.push_back(Ms(t2, t3));
            // The composite alone once more for every variant, over the same
            // face passes, in an order that rotates from frame to frame.
            for (size_t k = 0; k < n && n > 1; ++k) {
                const size_t v = (k + size_t(i)) % n;
                float own[kParamCount];
                std::copy(values, values + kParamCount, own);
                for (const Setting& setting : variants[v]) own[setting.index] = setting.value;
                BeautyFrame turn = frame;
                turn.settings = DeriveBeautySettings(own);
                glFinish();
                const Clock::time_point c0 = Clock::now();
                beauty_.DrawComposite(turn, composite);
                glFinish();
                variantComposite[v].push_back(Ms(c0, Clock::now()));
            }
            total.push_back(Ms(t0, t3));
            passes += PassCounter - passStart;
            bodyPasses += bodyEnd - bodyStart;
            figures->rows = frame.facesToDraw;
            figures->faces = tracker_.FaceCount();
            if (frame.facesToDraw < 1 || cost != nullptr) continue;

            // The warp draw once more on its own, then the composite without
            // and with the lookup, in turns.
            const int32_t warpStart = PassCounter;
            const Clock::time_point w0 = Clock::now();
            warp_.Draw(frame, beauty_.Targets(), mesh_);
            glFinish();
            warpDraw.push_back(Ms(w0, Clock::now()));
            warpPasses += PassCounter - warpStart;
            host.BindOutput();
            BeautyFrame unwarped = frame;
            unwarped.shape = ShapeSettings();
            double ms[2];
            for (int k = 0; k < 2; ++k) {
                const bool withLookup = (k == 0) == (i % 2 == 0);
                const Clock::time_point c0 = Clock::now();
                beauty_.DrawComposite(withLookup ? frame : unwarped, composite);
                glFinish();
                ms[withLookup ? 0 : 1] = Ms(c0, Clock::now());
            }
            warpLookup.push_back(ms[0] - ms[1]);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        figures->faceAi = Median(ai);
        figures->body = Median(body);
        figures->faceBeauty = Median(beauty);
        figures->outputComposite = Median(output);
        figures->total = Median(total);
        figures->composite = Median(composited);
        for (int k = 0; k < 4; ++k) figures->cpuPhase[k] = Median(cpuPhase[k]);
        const double counted = std::max<double>(1.0, double(ai.size()));
        figures->passes = double(passes) / counted;
        figures->bodyPasses = double(bodyPasses) / counted;
        figures->warpDraw = Median(warpDraw);
        figures->warpLookup = Median(warpLookup);
        figures->warpPasses = double(warpPasses) / counted;
        for (const auto& t : variantComposite) figures->compositePerVariant.push_back(Median(t));
        if (cost != nullptr) {
            const double counted = std::max(1, cost->frames);
            for (int k = 0; k < kPhaseCount; ++k) {
                cost->phase[k].passes = double(costPasses[k]) / counted;
                cost->phase[k].fragments = double(costTally[k].fragments) / counted;
                cost->phase[k].bytes = double(costTally[k].bytes) / counted;
                cost->phase[k].clears = double(costTally[k].clears) / counted;
                cost->phase[k].clearBytes = double(costTally[k].clearBytes) / counted;
            }
            cost->ms = figures->total;
            cost->cpuMs = Median(cpu);
            const double measured = std::max(1, runFrames - kSettleFrames);
            cost->meshRuns = double(tracker_.Counters().meshRuns - runsAtStart.meshRuns) / measured;
            cost->detectorRuns = double(tracker_.Counters().detectorRuns - runsAtStart.detectorRuns) / measured;
            cost->reachShare = ReachShare(std::min(beauty_.Slots(), tracker_.FaceRows()));
        }
        return true;
    }

private:
    // The share of the first `faces` tiles that lies within a face pixel's
    // reach, read back from the last frame's reach cells.
    double ReachShare(int faces) const {
        const RenderTarget& reach = beauty_.Targets().reach;
        if (faces < 1 || !reach.Exists()) return -1.0;
        const int cells = kReachRes * kReachRes * faces;
        std::vector<float> texels(size_t(cells) * 4);
        GLint previous = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, reach.framebuffer);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, kReachRes, kReachRes * faces, GL_RGBA, GL_FLOAT, texels.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
        int inReach = 0;
        for (int i = 0; i < cells; ++i) inReach += texels[size_t(i) * 4] > 0.5f ? 1 : 0;
        return double(inReach) / double(cells);
    }

    FaceTracker tracker_;
    BeautyRenderer beauty_;
    OutputPass output_;
    ScreenQuad quad_;
    BodySkin body_;
    FaceWarp warp_;
    FaceMesh mesh_;
};

// Picture `frame` of a live camera filming a still scene: fresh sensor grain on
// every pixel (about 3 levels of 255 in luma, a little less per channel),
// the same for a given frame number on every run.
Picture Camera(const Picture& picture, int frame) {
    Picture out = picture;
    uint32_t state = 0x9E3779B9u * uint32_t(frame + 1);
    // xorshift32: cheap enough for a 1280 x 720 picture per frame, and no
    // pattern the tracker could mistake for an unchanged picture.
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    // A sum of four bytes: nearly Gaussian, mean 510, sigma about 148.
    auto grain = [&next](float sigma) {
        const uint32_t r = next();
        const int sum = int(r & 255u) + int((r >> 8) & 255u) + int((r >> 16) & 255u) + int(r >> 24);
        return float(sum - 510) * (sigma / 147.8f);
    };
    for (int y = 0; y < out.height; ++y) {
        uint8_t* row = out.Row(y);
        for (int x = 0; x < out.width; ++x) {
            const float luma = grain(2.5f);
            for (int c = 0; c < 3; ++c) {
                const float v = float(row[4 * x + c]) + luma + grain(1.5f);
                row[4 * x + c] = uint8_t(std::min(255.f, std::max(0.f, v + 0.5f)));
            }
        }
    }
    return out;
}

struct CopiesFigures {
    double msPerFrame = 0.0;      // median, all copies of one host frame
    double passesPerFrame = 0.0;  // all copies
    double networkRuns = 0.0;     // per host frame, all copies
};

// N copies over the same camera texture, each into its own framebuffer.
bool RunCopies(const PluginClient& plugin, const Picture& picture, int copies, int picturesEvery, int settle,
               int frames, CopiesFigures* figures) {
    HostFrame camera;
    if (!camera.Create(picture.width, picture.height)) return false;
    std::vector<std::unique_ptr<HostFrame>> targets;
    std::vector<FFInstanceID> instances;
    FFGLViewportStruct viewport{0, 0, FFUInt32(picture.width), FFUInt32(picture.height)};
    bool ok = true;
    for (int k = 0; k < copies && ok; ++k) {
        targets.push_back(std::make_unique<HostFrame>());
        ok = targets.back()->Create(picture.width, picture.height);
        instances.push_back(plugin.Instantiate(viewport));
        ok = ok && instances.back() != nullptr;
    }
    std::vector<double> times;
    int64_t passes = 0, runs = 0;
    for (int i = 0; i < settle + frames && ok; ++i) {
        // picturesEvery 0: a still picture; 1: a new one every frame; 2: each one twice.
        ok = camera.Upload(picturesEvery == 0 ? picture : Camera(picture, i / picturesEvery));
        const FFGLTextureStruct input = camera.Input();
        int64_t passesBefore = 0, runsBefore = 0;
        for (FFInstanceID instance : instances) {
            passesBefore += EffectStats(instance).sumPasses;
            const FaceTrackerCounters& c = EffectTracker(instance).Counters();
            runsBefore += c.meshRuns + c.detectorRuns;
        }
        glFinish();
        const Clock::time_point start = Clock::now();
        for (int k = 0; k < copies && ok; ++k) {
            plugin.SetTime(instances[k], i / kFps);
            targets[k]->BindOutput();
            ok = plugin.Process(instances[k], &input, targets[k]->Framebuffer()) == FF_SUCCESS;
        }
        glFinish();
        if (i < settle) continue;
        times.push_back(Ms(start, Clock::now()));
        for (FFInstanceID instance : instances) {
            passes += EffectStats(instance).sumPasses;
            const FaceTrackerCounters& c = EffectTracker(instance).Counters();
            runs += c.meshRuns + c.detectorRuns;
        }
        passes -= passesBefore;
        runs -= runsBefore;
    }
    for (FFInstanceID instance : instances)
        if (instance != nullptr) plugin.Deinstantiate(instance);
    figures->msPerFrame = Median(times);
    figures->passesPerFrame = double(passes) / frames;
    figures->networkRuns = double(runs) / frames;
    return ok;
}

// GPU memory in the context: textures (the weight atlases among them),
// buffers and renderbuffers.
struct GpuMemory {
    int64_t textures = 0, atlases = 0, buffers = 0, renderbuffers = 0;
    // The most the instance held after any one of the frames: targets made
    // for a frame and dropped again a few frames later count too.
    int64_t peak = 0;
    int32_t slotRows = 0, slots = 0;  // the face-slot atlases' rows of the instance's slots at the end
    int64_t Total() const { return textures + buffers + renderbuffers; }
};

GpuMemory MeasureGpuMemory() {
    GpuMemory m;
    m.textures = GLTextureBytes();
    m.buffers = GLBufferBytes();
    m.renderbuffers = GLRenderbufferBytes();
    return m;
}

// What one instance holds after frames of the picture through plugMain.
bool InstanceMemory(const PluginClient& plugin, const Picture& picture, int frames, GpuMemory* held) {
    HostFrame host;
    if (!host.Create(picture.width, picture.height) || !host.Upload(picture)) return false;
    glFinish();
    const GpuMemory before = MeasureGpuMemory();
    FFGLViewportStruct viewport{0, 0, FFUInt32(picture.width), FFUInt32(picture.height)};
    FFInstanceID instance = plugin.Instantiate(viewport);
    if (instance == nullptr) return false;
    bool ok = true;
    for (int i = 0; i < frames && ok; ++i) {
        plugin.SetTime(instance, i / kFps);
        host.BindOutput();
        const FFGLTextureStruct input = host.Input();
        ok = plugin.Process(instance, &input, host.Framebuffer()) == FF_SUCCESS;
        glFinish();
        held->peak = std::max(held->peak, MeasureGpuMemory().Total() - before.Total());
    }
    glFinish();
    const GpuMemory after = MeasureGpuMemory();
    held->slotRows = EffectBeauty(instance).Targets().rows;
    held->slots = EffectBeauty(instance).Slots();
    plugin.Deinstantiate(instance);
    held->textures = after.textures - before.textures;
    held->buffers = after.buffers - before.buffers;
    held->renderbuffers = after.renderbuffers - before.renderbuffers;
    // The atlases are RGBA16F, 8 bytes a texel, 1024 texels a row.
    for (const ModelData* model : {&FaceDetectorModel(), &FaceMeshModel(), &SegmentationModel()})
        held->atlases += int64_t(model->atlasRows) * 1024 * 8;
    return ok;
}

GpuMemory operator-(const GpuMemory& a, const GpuMemory& b) {
    GpuMemory d;
    d.textures = a.textures - b.textures;
    d.buffers = a.buffers - b.buffers;
    d.renderbuffers = a.renderbuffers - b.renderbuffers;
    return d;
}

// A second copy over the same camera once it follows the first: what the
// follower holds (what goes when it is deleted) and what the lead holds
// beside it. With the lead's settings the follower shows the lead's result;
// with another "Color Level" it uses the lead's face AI and draws its own
// beauty.
struct FollowerMemory {
    GpuMemory lead, follower;
    const char* role = "not following";
};

bool FollowerMemoryOf(const PluginClient& plugin, const Picture& picture, bool ownBeauty, FollowerMemory* figures) {
    constexpr int kFollowFrames = 110;  // copies share after about 95 frames of new pictures
    HostFrame camera, leadOut, followerOut;
    if (!camera.Create(picture.width, picture.height) || !leadOut.Create(picture.width, picture.height) ||
        !followerOut.Create(picture.width, picture.height))
        return false;
    glFinish();
    const GpuMemory before = MeasureGpuMemory();
    FFGLViewportStruct viewport{0, 0, FFUInt32(picture.width), FFUInt32(picture.height)};
    FFInstanceID instances[2] = {plugin.Instantiate(viewport), plugin.Instantiate(viewport)};
    HostFrame* outputs[2] = {&leadOut, &followerOut};
    bool ok = instances[0] != nullptr && instances[1] != nullptr;
    if (ok && ownBeauty) plugin.SetParam(instances[1], kColorLevel, 20.f);
    for (int i = 0; i < kFollowFrames && ok; ++i) {
        ok = camera.Upload(Camera(picture, i));
        const FFGLTextureStruct input = camera.Input();
        for (int k = 0; k < 2 && ok; ++k) {
            plugin.SetTime(instances[k], i / kFps);
            outputs[k]->BindOutput();
            ok = plugin.Process(instances[k], &input, outputs[k]->Framebuffer()) == FF_SUCCESS;
        }
    }
    glFinish();
    if (ok) {
        const SharingState& sharing = EffectSharing(instances[1]);
        figures->role = sharing.resultFollower ? "shows the lead's result"
                        : sharing.faceFollower ? "uses the lead's face AI"
                                               : "not following";
    }
    const GpuMemory both = MeasureGpuMemory();
    if (instances[1] != nullptr) plugin.Deinstantiate(instances[1]);
    glFinish();
    const GpuMemory leadOnly = MeasureGpuMemory();
    if (instances[0] != nullptr) plugin.Deinstantiate(instances[0]);
    figures->follower = both - leadOnly;
    figures->lead = leadOnly - before;
    return ok;
}

// Median milliseconds of a run of a model on the CPU reference; negative
// when the model file is not there.
struct ReferenceTimes {
    double ms = -1.0, cpuMs = -1.0;
};

// Median milliseconds (and process CPU time) of runs of a loaded model.
ReferenceTimes TimeReference(TfliteReference& reference, int width, int height, int runs) {
    std::vector<float> input(size_t(width) * height * 3);
    for (size_t i = 0; i < input.size(); ++i) input[i] = float((i * 37) % 256) / 255.f;
    std::vector<double> times, cpu;
    reference.Run(input);
    for (int i = 0; i < runs; ++i) {
        const double c0 = ProcessCpuMs();
        const Clock::time_point t0 = Clock::now();
        reference.Run(input);
        times.push_back(Ms(t0, Clock::now()));
        cpu.push_back(ProcessCpuMs() - c0);
    }
    return {Median(times), Median(cpu)};
}

ReferenceTimes ReferenceMs(const std::string& file, int width, int height, int runs) {
    TfliteReference reference;
    std::string error;
    if (!reference.Load(ModelCachePath(file), &error)) return ReferenceTimes();
    return TimeReference(reference, width, height, runs);
}

struct CostScene {
    const char* name;
    const Picture* picture;
    GpuMemory memory;
    GpuMemory settled;  // after 120 frames: past the 90 search frames after which an unused mesh network goes
    FollowerMemory showing, ownBeauty;  // followers with the lead's settings and with their own beauty
};

double Mb(double bytes) { return bytes / (1024.0 * 1024.0); }

// The cost report: for every scene and camera the phases' passes, fragment
// shader invocations and bytes written per frame, the memory the instance
// holds, and ms per frame; then the one-face frame against the CPU reference.
bool PrintCostReport(InProcessEffect& effect, const std::vector<CostScene>& scenes, int frames) {
    const char* const phaseNames[kPhaseCount] = {"face AI", "all skin", "face beauty", "output"};
    const struct {
        const char* name;
        int picturesEvery;
    } cameras[] = {{"new pictures", 1}, {"each picture twice", 2}, {"still picture", 0}};
    std::printf("cost report, per frame (means over %d frames with the pass tally on; ms: median of as many with it "
                "off); per phase: passes / fragment-shader invocations / bytes the passes write / clears and the bytes "
                "they write\n",
                frames);
    double oneFaceMs = 0.0, oneFaceCpuMs = 0.0;
    for (const CostScene& scene : scenes) {
        std::printf("%-11s GPU memory the instance holds after 20 frames: %.2f MB (textures %.2f MB, weight atlases among them "
                    "%.2f MB; buffers %.2f MB; renderbuffers %.2f MB; face-slot atlases with %d of %d slot rows)\n",
                    scene.name, Mb(double(scene.memory.Total())), Mb(double(scene.memory.textures)),
                    Mb(double(scene.memory.atlases)), Mb(double(scene.memory.buffers)),
                    Mb(double(scene.memory.renderbuffers)), scene.memory.slotRows, scene.memory.slots);
        std::printf("%-11s after 120 frames: %.2f MB (face-slot atlases with %d of %d slot rows); the most after any one "
                    "frame: %.2f MB in the first 20, %.2f MB in the first 120\n",
                    scene.name, Mb(double(scene.settled.Total())), scene.settled.slotRows, scene.settled.slots,
                    Mb(double(scene.memory.peak)), Mb(double(scene.settled.peak)));
        for (const FollowerMemory* copy : {&scene.showing, &scene.ownBeauty})
            std::printf("%-11s a second copy over the same camera (%s, %s): the follower holds %.2f MB (textures "
                        "%.2f MB, buffers %.2f MB, renderbuffers %.2f MB), the lead beside it %.2f MB\n",
                        scene.name, copy == &scene.showing ? "same settings" : "its own Color Level", copy->role,
                        Mb(double(copy->follower.Total())), Mb(double(copy->follower.textures)),
                        Mb(double(copy->follower.buffers)), Mb(double(copy->follower.renderbuffers)),
                        Mb(double(copy->lead.Total())));
        for (const auto& camera : cameras) {
            PhaseFigures f;
            CostFigures cost;
            if (!effect.Run(*scene.picture, frames, &f, {Settings{}}, true, camera.picturesEvery == 0, &cost,
                            camera.picturesEvery))
                return false;
            if (&scene == &scenes.front() && &camera == &cameras[0])
                std::printf("fragments counted by %s\n", PassCostCountsInvocations() ? "pipeline statistics queries"
                                                                                    : "the viewports drawn");
            PhaseCost total;
            for (const PhaseCost& p : cost.phase) {
                total.passes += p.passes;
                total.fragments += p.fragments;
                total.bytes += p.bytes;
                total.clears += p.clears;
                total.clearBytes += p.clearBytes;
            }
            if (std::string(scene.name) == "one face" && camera.picturesEvery == 1) {
                oneFaceMs = cost.ms;
                oneFaceCpuMs = cost.cpuMs;
            }
            std::printf("%-11s %-18s %6.1f ms (CPU %6.1f ms), %d face%s, %.2f mesh and %.2f detector runs: total %5.1f "
                        "passes, %6.2f M fragments, %7.2f MB written, %5.1f clears writing %7.2f MB",
                        scene.name, camera.name, cost.ms, cost.cpuMs, f.faces, f.faces == 1 ? "" : "s", cost.meshRuns,
                        cost.detectorRuns, total.passes, total.fragments / 1e6, Mb(total.bytes), total.clears,
                        Mb(total.clearBytes));
            if (cost.reachShare >= 0.0)
                std::printf("; tiles in a face pixel's reach %.0f %%", 100.0 * cost.reachShare);
            const double phaseMs[kPhaseCount] = {f.faceAi, f.body, f.faceBeauty, f.outputComposite};
            for (int k = 0; k < kPhaseCount; ++k)
                std::printf("; %s %.1f ms (CPU %.1f), %.1f / %.2f M / %.2f MB / %.1f clears %.2f MB", phaseNames[k],
                            phaseMs[k], f.cpuPhase[k], cost.phase[k].passes, cost.phase[k].fragments / 1e6,
                            Mb(cost.phase[k].bytes), cost.phase[k].clears, Mb(cost.phase[k].clearBytes));
            std::printf(" (composite %.1f ms of it)", f.composite);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    const ReferenceTimes mesh = ReferenceMs(FaceMeshTable().modelFile, 192, 192, 5);
    const ReferenceTimes detector = ReferenceMs(FaceDetectorTable().modelFile, 128, 128, 5);
    if (mesh.ms > 0.0 && detector.ms > 0.0)
        std::printf("one face, new pictures: %.1f ms per frame; CPU reference face landmark %.1f ms + detector %.1f "
                    "ms = %.1f ms; ratio %.2f (process CPU time: %.1f ms against %.1f + %.1f ms, ratio %.2f)\n",
                    oneFaceMs, mesh.ms, detector.ms, mesh.ms + detector.ms, oneFaceMs / (mesh.ms + detector.ms),
                    oneFaceCpuMs, mesh.cpuMs, detector.cpuMs, oneFaceCpuMs / (mesh.cpuMs + detector.cpuMs));
    else
        std::printf("CPU reference unavailable (models not fetched)\n");
    return true;
}

// The effect against the CPU reference, in alternated rounds so that the
// machine's load falls on both alike: each round runs the effect on new
// pictures (its median ms per frame) and then the reference networks (their
// median ms per run). One face against one detector plus one landmark run;
// three faces against three landmark runs. Prints every round's ratio and
// their median.
bool PrintAlternatedRatios(InProcessEffect& effect, const Picture& oneFace, const Picture& threeFaces, int frames,
                           int rounds) {
    TfliteReference mesh, detector;
    std::string error;
    if (!mesh.Load(ModelCachePath(FaceMeshTable().modelFile), &error) ||
        !detector.Load(ModelCachePath(FaceDetectorTable().modelFile), &error)) {
        std::printf("alternated rounds: CPU reference unavailable (%s)\n", error.c_str());
        return true;
    }
    std::vector<double> oneRatios, threeRatios, oneMs, threeMs, meshMs, detectorMs;
    for (int r = 0; r < rounds; ++r) {
        PhaseFigures one, three;
        if (!effect.Run(oneFace, frames, &one, {Settings{}}, true, false, nullptr, 1)) return false;
        const ReferenceTimes m = TimeReference(mesh, 192, 192, 3);
        const ReferenceTimes d = TimeReference(detector, 128, 128, 3);
        if (!effect.Run(threeFaces, frames, &three, {Settings{}}, true, false, nullptr, 1)) return false;
        oneMs.push_back(one.total);
        threeMs.push_back(three.total);
        meshMs.push_back(m.ms);
        detectorMs.push_back(d.ms);
        oneRatios.push_back(one.total / (m.ms + d.ms));
        threeRatios.push_back(three.total / (3.0 * m.ms));
    }
    auto list = [](const std::vector<double>& v) {
        std::string text;
        char item[32];
        for (double x : v) {
            std::snprintf(item, sizeof(item), "%s%.2f", text.empty() ? "" : " ", x);
            text += item;
        }
        return text;
    };
    std::printf("alternated, %d rounds of %d frames: one face %.1f ms, three faces %.1f ms per frame; CPU reference "
                "face landmark %.1f ms, detector %.1f ms (medians of the rounds)\n",
                rounds, frames, Median(oneMs), Median(threeMs), Median(meshMs), Median(detectorMs));
    std::printf("alternated: one face against landmark + detector: ratio %.2f (rounds: %s)\n", Median(oneRatios),
                list(oneRatios).c_str());
    std::printf("alternated: three faces against three landmark runs: ratio %.2f (rounds: %s)\n", Median(threeRatios),
                list(threeRatios).c_str());
    std::fflush(stdout);
    return true;
}

// The face AI over the webcam feed of the fetched clip: what its networks run
// per new picture and per frame.
bool PrintWebcamReport() {
    std::vector<Picture> clip;
    std::string error;
    if (!LoadFootage(400, &clip, &error)) {
        std::printf("real webcam: clip unavailable (%s)\n", error.c_str());
        return true;
    }
    const struct {
        const char* name;
        int speed;
    } feeds[] = {{"real webcam", 1}, {"real webcam, frames dropped", 2}};
    for (const auto& f : feeds) {
        const std::vector<int> feed = WebcamFeed(int(clip.size()) / f.speed, f.speed);
        FaceTracker tracker;
        HostFrame host;
        if (!tracker.Create() || !host.Create(clip[0].width, clip[0].height)) return false;
        // The default settings with "Face Size" Large and "All Skin" off.
        float values[kParamCount];
        DefaultParameterValues(values);
        values[kFaceSize] = 1.f;
        values[kAllSkin] = 0.f;
        FaceSettings settings = DeriveFaceSettings(values);
        settings.fps = float(kFootageFps);
        const float maxUV[2] = {1.f, 1.f};
        int newPictures = 0, measured = 0;
        int64_t meshOnNew = 0, meshOnRepeat = 0;
        std::vector<double> ms;
        FaceTrackerCounters start;
        for (size_t i = 0; i < feed.size(); ++i) {
            const bool changed = NewPicture(feed, i);
            if (changed && !host.Upload(clip[size_t(feed[i])])) return false;
            // The first two seconds find the face and learn the camera's pattern.
            const bool counted = i >= size_t(2 * kFootageFps);
            if (i == size_t(2 * kFootageFps)) start = tracker.Counters();
            const int64_t meshBefore = tracker.Counters().meshRuns;
            glFinish();
            const Clock::time_point t0 = Clock::now();
            tracker.Run(host.Texture(), maxUV, clip[0].width, clip[0].height, settings, i == 0);
            glFinish();
            if (!counted) continue;
            ms.push_back(Ms(t0, Clock::now()));
            measured += 1;
            const int64_t mesh = tracker.Counters().meshRuns - meshBefore;
            if (changed) {
                newPictures += 1;
                meshOnNew += mesh;
            } else {
                meshOnRepeat += mesh;
            }
        }
        const FaceTrackerCounters& end = tracker.Counters();
        const double meshRuns = double(end.meshRuns - start.meshRuns);
        const double detectorRuns = double(end.detectorRuns - start.detectorRuns);
        std::printf("%-28s %d frames, %d new pictures: %.2f mesh runs per new picture (%lld on new pictures, %lld on "
                    "repeated ones), %.2f per frame; %.2f detector runs per frame; skips: %lld repeat, %lld still, "
                    "%lld steady; %d face%s; face AI %.1f ms per frame (median)\n",
                    f.name, measured, newPictures, meshRuns / std::max(newPictures, 1), (long long)meshOnNew,
                    (long long)meshOnRepeat, meshRuns / std::max(measured, 1), detectorRuns / std::max(measured, 1),
                    (long long)(end.repeatSkips - start.repeatSkips), (long long)(end.stillSkips - start.stillSkips),
                    (long long)(end.steadySkips - start.steadySkips), tracker.FaceCount(),
                    tracker.FaceCount() == 1 ? "" : "s", Median(ms));
        std::fflush(stdout);
        host.Release();
        tracker.Release();
    }
    return true;
}

bool Load(const std::string& name, Picture* picture) {
    std::string error;
    if (ReadPicture(std::string(VELVORA_SOURCE_DIR) + "/tests/data/" + name, picture, &error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 30, copiesFrames = 10, costFrames = 8;
    bool copiesOnly = false, costOnly = false, wholeTiles = false, webcamOnly = false;
    std::string pluginPath = VELVORA_PLUGIN_PATH;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--copies-frames") == 0) copiesFrames = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--copies-only") == 0) copiesOnly = std::atoi(argv[i + 1]) != 0;
        if (std::strcmp(argv[i], "--plugin") == 0) pluginPath = argv[i + 1];
        if (std::strcmp(argv[i], "--cost-frames") == 0) costFrames = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--cost-only") == 0) costOnly = std::atoi(argv[i + 1]) != 0;
        if (std::strcmp(argv[i], "--whole-tiles") == 0) wholeTiles = std::atoi(argv[i + 1]) != 0;
        if (std::strcmp(argv[i], "--webcam-only") == 0) webcamOnly = std::atoi(argv[i + 1]) != 0;
    }
    HeadlessContext context;
    if (!context.Create(4, 1) || !LoadGLOnce()) return std::fprintf(stderr, "no OpenGL 4.1 context\n"), 1;
    if (webcamOnly) {
        const bool ok = PrintWebcamReport();
        context.Release();
        return ok ? 0 : (std::fprintf(stderr, "webcam report failed\n"), 1);
    }
    Picture astronaut, group, rocket;
    if (!Load("astronaut.png", &astronaut) || !Load("group_four_1280x720.png", &group) || !Load("rocket.png", &rocket))
        return 1;
    const Picture noFace = ScaledToFill(rocket, kWidth, kHeight);
    const Picture threeFaces = HeadsSideBySide(astronaut, 3);
    const struct {
        const char* name;
        Picture picture;
    } scenarios[] = {{"one face", OneFace(astronaut)},
                     {"four faces", HeadsSideBySide(astronaut, 4)},
                     {"group", group}};  // four people; the profile on the right is too weak to track

    PluginClient::EchoLog(false);
    PluginClient plugin;
    if (!plugin.Load(pluginPath)) return std::fprintf(stderr, "%s\n", plugin.Error().c_str()), 1;
    std::printf("whole effect at %d x %d, default settings, %d frames after %d to settle, %s\n", kWidth, kHeight,
                frames, kSettleFrames, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::vector<CostScene> costScenes = {
        {"no face", &noFace, {}, {}, {}, {}},
        {"one face", &scenarios[0].picture, {}, {}, {}, {}},
        {"three faces", &threeFaces, {}, {}, {}, {}},
        {"four faces", &scenarios[1].picture, {}, {}, {}, {}}};
    for (CostScene& scene : costScenes)
        if (!InstanceMemory(plugin, *scene.picture, 20, &scene.memory) ||
            !InstanceMemory(plugin, *scene.picture, 120, &scene.settled) ||
            !FollowerMemoryOf(plugin, *scene.picture, false, &scene.showing) ||
            !FollowerMemoryOf(plugin, *scene.picture, true, &scene.ownBeauty))
            return std::fprintf(stderr, "%s: plugin failed\n", scene.name), 1;
    if (costOnly) {
        plugin.Unload();
        InProcessEffect effect;
        effect.WorkOnWholeTiles(wholeTiles);
        if (!effect.Create() || !PrintCostReport(effect, costScenes, costFrames) ||
            !PrintAlternatedRatios(effect, scenarios[0].picture, threeFaces, costFrames, 5))
            return std::fprintf(stderr, "cost report failed\n"), 1;
        effect.Release();
        context.Release();
        return 0;
    }
    const struct {
        const char* name;
        int picturesEvery;
        int settle;  // frames until the copies share: comparisons run sparser on repeated and still pictures
    } cameras[] = {{"new pictures", 1, 100}, {"each picture twice", 2, 160}, {"still picture", 0, 320}};
    for (const auto& c : cameras) {
        CopiesFigures one;
        for (int copies : {1, 2, 4}) {
            CopiesFigures f;
            if (!RunCopies(plugin, scenarios[0].picture, copies, c.picturesEvery, c.settle, copiesFrames, &f))
                return std::fprintf(stderr, "%s: copies failed\n", c.name), 1;
            if (copies == 1) one = f;
            std::printf("one face, %-18s %d cop%s on one context: %.1f ms per host frame (median), %.1f passes, "
                        "%.2f network runs per host frame; ratio to one copy: %.2f time, %.2f passes\n",
                        c.name, copies, copies == 1 ? "y " : "ies", f.msPerFrame, f.passesPerFrame, f.networkRuns,
                        f.msPerFrame / std::max(one.msPerFrame, 1e-9),
                        f.passesPerFrame / std::max(one.passesPerFrame, 1e-9));
            std::fflush(stdout);
        }
    }
    // Frames with the default shape and with every shape control at 0 take turns.
    Settings defaultShape, noShape;
    for (uint32_t k : kShapeParams) {
        defaultShape.push_back({ParamIndex(k), kParamTable[k].defaultValue});
        noShape.push_back({ParamIndex(k), 0.f});
    }
    for (const auto& s : scenarios) {
        if (copiesOnly) break;
        PluginFigures so;
        if (!RunPlugin(plugin, s.picture, frames, &so, {defaultShape, noShape}))
            return std::fprintf(stderr, "%s: plugin failed\n", s.name), 1;
        std::printf("%-10s Velvora.so through plugMain: %.1f ms per frame (median), %d face%s tracked; default shape "
                    "%.1f ms, shape at 0 %.1f ms: the warp's share %.0f %%\n",
                    s.name, so.msPerFrame, so.faces, so.faces == 1 ? "" : "s", so.msPerVariant[0], so.msPerVariant[1],
                    100 * (so.msPerVariant[0] - so.msPerVariant[1]) / so.msPerVariant[0]);
    }

    // "All Skin" on and off, each in a run of its own (turning it off resets the mask).
    const struct {
        const char* name;
        const Picture* picture;
        bool allSkin;
    } bodyScenarios[] = {{"one face, All Skin on", &scenarios[0].picture, true},
                         {"one face, All Skin off", &scenarios[0].picture, false},
                         {"no face, All Skin on", &noFace, true},
                         {"no face, All Skin off", &noFace, false}};
    for (const auto& s : bodyScenarios) {
        PluginFigures so;
        if (!RunPlugin(plugin, *s.picture, frames, &so, {{{kAllSkin, s.allSkin ? 1.f : 0.f}}}))
            return std::fprintf(stderr, "%s: plugin failed\n", s.name), 1;
        std::printf("%-22s Velvora.so through plugMain: %.1f ms per frame (median), %d face%s tracked\n", s.name,
                    so.msPerFrame, so.faces, so.faces == 1 ? "" : "s");
    }

    const char* const makeupNames[] = {"no makeup", "default (None, Foundation 45)", "Rose Red"};
    const std::vector<Settings> makeups = {{{kFoundation, 0.f}, {kMakeupLook, 0.f}},
                                           {{kFoundation, 45.f}, {kMakeupLook, 0.f}},
                                           {{kFoundation, 45.f}, {kMakeupLook, 4.f}}};
    std::vector<PluginFigures> makeupPlugin;
    for (int k = 0; k < 2; ++k) {
        makeupPlugin.emplace_back();
        if (!RunPlugin(plugin, scenarios[k].picture, frames, &makeupPlugin.back(), makeups))
            return std::fprintf(stderr, "%s: plugin failed\n", scenarios[k].name), 1;
    }
    plugin.Unload();
    if (copiesOnly) return 0;

    InProcessEffect effect;
    effect.WorkOnWholeTiles(wholeTiles);
    if (!effect.Create()) return std::fprintf(stderr, "in-process GL setup failed\n"), 1;
    for (const auto& s : scenarios) {
        PhaseFigures f;
        if (!effect.Run(s.picture, frames, &f)) return std::fprintf(stderr, "%s: in-process run failed\n", s.name), 1;
        const double sum = f.faceAi + f.body + f.faceBeauty + f.outputComposite;
        std::printf("%-10s in process, phase by phase: %.1f ms per frame (median), %.1f passes per frame, %d "
                    "face%s tracked, %d slot%s drawn; face AI %.1f ms (%.0f %%), all skin %.1f ms (%.0f %%), face "
                    "beauty %.1f ms (%.0f %%), output + composite %.1f ms (%.0f %%)\n",
                    s.name, f.total, f.passes, f.faces, f.faces == 1 ? "" : "s", f.rows, f.rows == 1 ? "" : "s",
                    f.faceAi, 100 * f.faceAi / sum, f.body, 100 * f.body / sum, f.faceBeauty, 100 * f.faceBeauty / sum,
                    f.outputComposite, 100 * f.outputComposite / sum);
        std::printf("%-10s the warp: draw %.1f ms (%.1f pass per frame), lookup in the composite %.1f ms; together "
                    "%.1f %% of the frame\n",
                    s.name, f.warpDraw, f.warpPasses, f.warpLookup, 100 * (f.warpDraw + f.warpLookup) / f.total);
    }
    for (const auto& s : bodyScenarios) {
        PhaseFigures f;
        if (!effect.Run(*s.picture, frames, &f, {Settings{}}, s.allSkin))
            return std::fprintf(stderr, "%s: in-process run failed\n", s.name), 1;
        std::printf("%-22s in process: %.1f ms per frame (median), %.1f passes per frame; all skin %.1f ms (%.0f %%, "
                    "%.1f passes), face AI %.1f ms, face beauty %.1f ms, output + composite %.1f ms\n",
                    s.name, f.total, f.passes, f.body, 100 * f.body / std::max(f.total, 1e-9), f.bodyPasses, f.faceAi,
                    f.faceBeauty, f.outputComposite);
    }
    PhaseFigures still;
    if (!effect.Run(scenarios[0].picture, frames, &still, {Settings{}}, true, true))
        return std::fprintf(stderr, "still run failed\n"), 1;
    std::printf("%-22s in process: all skin %.2f ms and %.2f passes per frame once the mask is valid (no network)\n",
                "one face, still", still.body, still.bodyPasses);
    const double segmentation = SegmentationRunMs(5);
    std::printf("one whole segmentation run (59 layers at once): %.1f ms (an eighth: %.1f ms)\n", segmentation,
                segmentation / 8.0);

    for (int k = 0; k < 2; ++k) {
        PhaseFigures f;
        if (!effect.Run(scenarios[k].picture, frames, &f, makeups))
            return std::fprintf(stderr, "%s: in-process run failed\n", scenarios[k].name), 1;
        const PluginFigures& so = makeupPlugin[size_t(k)];
        for (size_t m = 0; m < makeups.size(); ++m)
            std::printf("%-10s makeup %-30s %.1f ms per frame through plugMain, composite alone %.2f ms in "
                        "process (medians, turns taken frame by frame)\n",
                        scenarios[k].name, makeupNames[m], so.msPerVariant[m], f.compositePerVariant[m]);
        std::printf("%-10s cost of Rose Red over no makeup: %+.1f ms per frame through plugMain (x%.3f); composite "
                    "%+.2f ms (x%.3f) in process\n",
                    scenarios[k].name, so.msPerVariant[2] - so.msPerVariant[0], so.msPerVariant[2] / so.msPerVariant[0],
                    f.compositePerVariant[2] - f.compositePerVariant[0],
                    f.compositePerVariant[2] / f.compositePerVariant[0]);
    }
    if (!PrintCostReport(effect, costScenes, costFrames)) return std::fprintf(stderr, "cost report failed\n"), 1;
    effect.Release();
    if (!PrintWebcamReport()) return std::fprintf(stderr, "webcam report failed\n"), 1;
    context.Release();
    return 0;
}
