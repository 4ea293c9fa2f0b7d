// The beauty rendering per frame on this machine's GL (llvmpipe here: compare
// ratios, not absolute times): 1280 x 720, default settings, one and four
// faces. Prints ms per frame, passes per frame and the share of each phase
// (per-face passes, output pass, composite), each phase timed to its glFinish.
//
//   beauty_bench [--frames N] [--look DIR]
// --look DIR writes before|after crops of the test photo at default and at
// strong settings into DIR instead.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_timing.h"
#include "beauty/beauty_renderer.h"
#include "beauty/output_pass.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass_counter.h"
#include "host/headless_context.h"
#include "platform/gl_loader.h"
#include "plugin/settings_derivation.h"
#include "tests/support/beauty_harness.h"

namespace {

// Built from the source directory given at compile time, so the bench finds the photo from any
// working directory as long as the source tree is there.
const std::string kPhoto = std::string(VELVORA_SOURCE_DIR) + "/tests/data/astronaut.png";

// Four copies of the photo's face strip side by side, 320 pixels each.
FloatImage Wide(const FloatImage& photo) {
    FloatImage wide;
    wide.width = 1280;
    wide.height = 720;
    // Mid grey stays wherever the photo has no row: above y = 100 and below the photo's last row.
    wide.rgba.assign(size_t(wide.width) * wide.height * 4, 0.5f);
    for (int y = 0; y < wide.height; ++y)
        for (int x = 0; x < wide.width; ++x) {
            // At x = 700 the column is 70 + 700 % 320 = 130, in the third copy. Rows are checked
            // against the photo but columns are not, so the photo must be at least 390 pixels
            // wide.
            const int sx = 70 + x % 320, sy = y - 100;
            if (sy >= 0 && sy < photo.height) std::memcpy(wide.At(x, y), photo.At(sx, sy), 4 * sizeof(float));
        }
    return wide;
}

int Bench(int frames) {
    FloatImage photo;
    // The comma operator prints the message and then yields 1 as the exit code.
    if (!LoadImage(kPhoto, photo)) return std::fprintf(stderr, "cannot read %s\n", kPhoto.c_str()), 1;
    const FloatImage picture = Wide(photo);
    BeautyRenderer renderer;
    OutputPass output;
    ScreenQuad quad;
    RenderTarget destination;
    FaceTableTextures faces;
    const uint32_t host = UploadImage(picture);
    // Targets are made for four slots once and serve both the one-face and the four-face run.
    if (!renderer.CreatePrograms(glsl::plugin_twin_guard) || !renderer.AcquireMasks() || !renderer.CreateMesh() ||
        !output.Create(glsl::plugin_twin_guard) || !quad.Create() ||
        !destination.Create(picture.width, picture.height, GL_RGBA8, false, 1) || !faces.Create() ||
        !renderer.MakeTargets(4))
        return std::fprintf(stderr, "GL setup failed\n"), 1;
    const FaceLandmarks face = FitFace(AstronautAnchors());
    // Moves the fitted landmarks the way Wide moved the pixels: photo column 70 lands on x = 320 *
    // k and row 0 on y = 100, so copy 2 shifts by 570 and 100.
    for (int k = 0; k < 4; ++k) faces.Set(k, MoveFace(face, float(320 * k - 70), 100.f), FaceState{});

    float params[kParamCount];
    for (uint32_t i = 0; i < kParamCount; ++i) params[i] = kParamTable[i].defaultValue;
    std::printf("beauty rendering, %d x %d, default settings, %s\n", picture.width, picture.height,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // The picture is the same in both runs; what changes is how many of its four faces are handed
    // over.
    for (int rows : {1, 4}) {
        renderer.Restart();
        double facePasses = 0, outputPass = 0, composite = 0;
        int passes = 0;
        // Frames -3 to -1 do the full work but are left out of the sums, so exactly `frames`
        // frames are counted.
        for (int f = -3; f < frames; ++f) {  // three frames to warm up
            faces.NextFrame();
            BeautyFrame frame;
            frame.host = host;
            frame.imgSize[0] = float(picture.width);
            frame.imgSize[1] = float(picture.height);
            frame.fps = 30.f;
            frame.faces = faces.Faces(rows);
            frame.facesToDraw = rows;
            frame.settings = DeriveBeautySettings(params);
            renderer.HoldCounterWithoutModel();
            // GL queues its commands. Without this wait, work issued before the clock starts, such
            // as the face table's, would be counted as face passes.
            glFinish();
            const int32_t passStart = PassCounter;
            const auto t0 = Clock::now();
            renderer.RunFacePasses(frame, quad);
            glFinish();
            const auto t1 = Clock::now();
            // The output pass draws into whatever is bound with the current viewport, and the face
            // passes have just used their own targets.
            glBindFramebuffer(GL_FRAMEBUFFER, destination.framebuffer);
            glViewport(0, 0, picture.width, picture.height);
            OutputPassInputs out;
            out.hostTexture = host;
            // The first two entries keep 0, so the rectangle covers the destination from its
            // corner.
            out.viewport[2] = float(picture.width);
            out.viewport[3] = float(picture.height);
            out.imgSize[0] = float(picture.width);
            out.imgSize[1] = float(picture.height);
            out.exact = 1;
            // Asked for after the face passes, since a model update flips the pair and changes
            // which texture is current.
            out.skinModel = renderer.SkinModelTexture();
            out.noiseRows = renderer.Slots();
            output.Draw(out, quad);
            glFinish();
            const auto t2 = Clock::now();
            CompositeTarget target;
            target.viewport[2] = float(picture.width);
            target.viewport[3] = float(picture.height);
            renderer.DrawComposite(frame, target);
            glFinish();
            const auto t3 = Clock::now();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            // Placed after all three phases, so a warm-up frame leaves the same GL state behind as
            // a counted one.
            if (f < 0) continue;
            facePasses += Ms(t0, t1);
            outputPass += Ms(t1, t2);
            composite += Ms(t2, t3);
            passes += PassCounter - passStart;
        }
        // The shares are parts of this sum, not of the loop's wall time: setting up the frame lies
        // outside the timers.
        const double total = facePasses + outputPass + composite;
        // Dividing by `frames` relies on main, which keeps it at 1 or more.
        std::printf("%d face%s: %.1f ms per frame, %.1f passes per frame; face passes %.0f %%, output %.0f %%, "
                    "composite %.0f %%\n",
                    rows, rows == 1 ? "" : "s", total / frames, double(passes) / frames, 100 * facePasses / total,
                    100 * outputPass / total, 100 * composite / total);
    }
    faces.Release();
    destination.Release();
    quad.Release();
    output.Release();
    renderer.ReleaseTargets();
    renderer.ReleaseMesh();
    renderer.ReleaseMasks();
    renderer.ReleasePrograms();
    glDeleteTextures(1, &host);
    return 0;
}

int Look(const std::string& dir) {
    FloatImage photo;
    if (!LoadImage(kPhoto, photo)) return std::fprintf(stderr, "cannot read %s\n", kPhoto.c_str()), 1;
    BeautyHarness h;
    if (!h.Create(photo)) return std::fprintf(stderr, "GL setup failed\n"), 1;
    h.Faces().Set(0, FitFace(AstronautAnchors()), FaceState{});
    // The same rectangle is cut from the photo and from each result, so both halves of a saved
    // picture show the same place.
    const FloatImage before = CropImage(photo, 150, 50, 150, 150, 3);
    auto run = [&](const char* name) {
        FloatImage out;
        // Draws four frames and saves the last, so the steps that average over time have earlier
        // frames to work with.
        for (int i = 0; i < 4; ++i) out = h.RunFrame(1);
        const std::string path = dir + "/" + name + ".png";
        SaveImage(path, ImagesSideBySide(before, CropImage(out, 150, 50, 150, 150, 3)));
        std::printf("wrote %s\n", path.c_str());
    };
    // The harness and its parameters carry over from one call to the next. Each look adds to the
    // one before: "mesh" still has the strong values and the heavy smoothing, so the order of the
    // calls decides what is shown.
    run("default");
    for (ParamIndex i : {kBlurLevel, kColorLevel, kRedLevel, kFaceThreed, kEyeBright, kToothWhiten, kRemovePouch,
                         kRemoveFolds})
        h.Params()[i] = 70.f;
    // Replaces the 70 that the loop gave the blur level.
    h.Params()[kBlurLevel] = 100.f;
    run("strong");
    h.Params()[kSmoothModel] = 1.f;
    run("strong_heavy");
    h.Params()[kShowFaceMesh] = 1.f;
    run("mesh");
    h.Release();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 20;
    std::string look;
    // Arguments are read as pairs of flag and value: "--frames 50 --look out" is handled at i = 1
    // and i = 3. A last flag without a value is ignored, and so is a pair with an unknown flag.
    for (int i = 1; i + 1 < argc; i += 2) {
        // std::atoi gives 0 for text that is no number; the lower bound of 1 then keeps the
        // averages from dividing by zero.
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--look") == 0) look = argv[i + 1];
    }
    HeadlessContext context;
    // The context is created before the GL functions are loaded, and it lives in main so that it
    // outlasts the GL objects Bench and Look release before they return.
    if (!context.Create(4, 1) || !LoadGLOnce()) return std::fprintf(stderr, "no GL context\n"), 1;
    // A directory given with --look takes precedence, and the frame count is then unused.
    return look.empty() ? Bench(frames) : Look(look);
}
