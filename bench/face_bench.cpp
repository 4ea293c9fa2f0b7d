// Times the face AI (FaceTracker::Run, as the frame driver calls it) per frame
// at 1280 x 720 with the effect's default settings ("Face Size" Small, four
// faces at most, "Anti-Flicker" 80, 30 frames per second): no face, one still
// face, one moving face, four faces, three small faces (about 50 pixels wide);
// then no face, one large face and three small faces at 1920 x 1080. Each
// frame ends with glFinish so that its GPU work is inside its time.
//
//   face_bench [frames]      (default 100, after 10 frames to settle)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "face/face_tracker.h"
#include "gpu/gl.h"
#include "gpu/pass_counter.h"
#include "host/frame_io.h"
#include "host/headless_context.h"
#include "host/picture.h"
#include "host/picture_file.h"
#include "platform/gl_loader.h"
#include "plugin/param_table.h"
#include "plugin/settings_derivation.h"

namespace {

using Clock = std::chrono::steady_clock;

Picture Flat(int width, int height, uint8_t grey) {
    Picture p;
    p.Resize(width, height);
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = p.rgba[i + 1] = p.rgba[i + 2] = grey;
        p.rgba[i + 3] = 255;
    }
    return p;
}

// Bilinear sample of `source` at (x, y) in source pixels; edge repeated.
void Sample(const Picture& source, float x, float y, uint8_t* out) {
    x = std::max(0.f, std::min(source.width - 1.001f, x - 0.5f));
    y = std::max(0.f, std::min(source.height - 1.001f, y - 0.5f));
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const float fx = x - x0, fy = y - y0;
    for (int c = 0; c < 4; ++c) {
        const float a = source.Row(y0)[4 * x0 + c] * (1 - fx) + source.Row(y0)[4 * x0 + 4 + c] * fx;
        const float b = source.Row(y0 + 1)[4 * x0 + c] * (1 - fx) + source.Row(y0 + 1)[4 * x0 + 4 + c] * fx;
        out[c] = static_cast<uint8_t>(a * (1 - fy) + b * fy + 0.5f);
    }
}

// Draws the part (sx0, sy0)..(sx0 + w / scale, ...) of `source`, scaled by
// `scale`, into `frame` at (x, y), w x h pixels.
void Place(Picture& frame, const Picture& source, float scale, float sx0, float sy0, int x, int y, int w, int h) {
    for (int j = 0; j < h; ++j) {
        if (y + j < 0 || y + j >= frame.height) continue;
        for (int i = 0; i < w; ++i) {
            if (x + i < 0 || x + i >= frame.width) continue;
            Sample(source, sx0 + (i + 0.5f) / scale, sy0 + (j + 0.5f) / scale, frame.Row(y + j) + 4 * (x + i));
        }
    }
}

struct Scenario {
    const char* name;
    std::vector<Picture> frames;  // shown in turn
};

void Run(const Scenario& scenario, int frames) {
    HostFrame host;
    const Picture& first = scenario.frames.front();
    if (!host.Create(first.width, first.height)) return;
    FaceTracker tracker;
    if (!tracker.Create()) {
        std::printf("%-18s face AI setup failed\n", scenario.name);
        return;
    }
    // The default settings with "All Skin" off.
    float values[kParamCount];
    DefaultParameterValues(values);
    values[kAllSkin] = 0.f;
    FaceSettings settings = DeriveFaceSettings(values);
    settings.fps = 30.f;
    const float maxUV[2] = {1.f, 1.f};
    const int settle = 10;
    double milliseconds = 0.0;
    int32_t passes = 0;
    FaceTrackerCounters before;
    for (int i = 0; i < settle + frames; ++i) {
        host.Upload(scenario.frames[static_cast<size_t>(i) % scenario.frames.size()]);
        glFinish();
        if (i == settle) before = tracker.Counters();
        const int32_t passesBefore = PassCounter;
        const Clock::time_point start = Clock::now();
        tracker.Run(host.Texture(), maxUV, first.width, first.height, settings, i == 0);
        glFinish();
        if (i >= settle) {
            milliseconds += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            passes += PassCounter - passesBefore;
        }
    }
    const FaceTrackerCounters& after = tracker.Counters();
    const double per100 = 100.0 / frames;
    std::printf("%-18s %8.1f ms/frame %7.1f passes/frame %6.1f mesh runs %6.1f detector runs  (faces %d)\n",
                scenario.name, milliseconds / frames, static_cast<double>(passes) / frames,
                (after.meshRuns - before.meshRuns) * per100, (after.detectorRuns - before.detectorRuns) * per100,
                tracker.FaceCount());
    tracker.Release();
    host.Release();
}

// Three faces about 50 pixels wide (eye distance about 25) over the coffee
// table, as people at the back of a wide shot.
Scenario SmallFaces(const char* name, int width, int height, const Picture& sample, const Picture& coffee) {
    Scenario scene{name, {Flat(width, height, 110)}};
    Place(scene.frames[0], coffee, width / static_cast<float>(coffee.width), 0.f, 0.f, 0, 0, width, height);
    const float scale = 230.f / 512.f;
    for (int k = 0; k < 3; ++k) {
        Place(scene.frames[0], sample, scale, 0.f, 0.f, width / 5 + k * width / 4, height / 2 - 115 + 60 * (k % 2), 230,
              230);
    }
    return scene;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    HeadlessContext context;
    if (!context.Create(4, 1) || !LoadGLOnce()) {
        std::printf("no OpenGL 4.1 context\n");
        return 1;
    }
    Picture sample;
    std::string error;
    if (!ReadPicture(std::string(VELVORA_SOURCE_DIR) + "/tests/data/sample.jpg", &sample, &error)) {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    const int W = 1280, H = 720;
    std::vector<Scenario> scenarios;

    Picture coffee;
    if (!ReadPicture(std::string(VELVORA_SOURCE_DIR) + "/tests/data/coffee.png", &coffee, &error)) {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    Scenario none{"no face", {Flat(W, H, 110)}};
    Place(none.frames[0], coffee, W / static_cast<float>(coffee.width), 0.f, 0.f, 0, 0, W, H);
    scenarios.push_back(none);

    Scenario still{"one still face", {Flat(W, H, 110)}};
    Place(still.frames[0], sample, 1.4f, 0.f, 0.f, 280, 0, 720, 720);
    scenarios.push_back(still);

    // Pan and zoom back and forth over 60 frames (120-frame cycle).
    Scenario moving{"one moving face", {}};
    for (int i = 0; i < 120; ++i) {
        const float t = i < 60 ? i / 60.f : (120 - i) / 60.f;
        Picture frame = Flat(W, H, 110);
        const float scale = 1.3f + 0.2f * t;
        Place(frame, sample, scale, 0.f, 0.f, static_cast<int>(200 + 300 * t), 0, static_cast<int>(512 * scale),
              720);
        moving.frames.push_back(frame);
    }
    scenarios.push_back(moving);

    // Four people side by side, head and shoulders.
    Scenario four{"four faces", {Flat(W, H, 110)}};
    for (int k = 0; k < 4; ++k) Place(four.frames[0], sample, 1.17f, 120.f, 0.f, 320 * k, 60 + 30 * (k % 2), 320, 400);
    scenarios.push_back(four);

    scenarios.push_back(SmallFaces("three small faces", W, H, sample, coffee));

    std::printf("face AI per frame at %dx%d, %d frames each; mesh and detector runs per 100 frames\n", W, H, frames);
    for (const Scenario& s : scenarios) Run(s, frames);

    const int HW = 1920, HH = 1080;
    Scenario hdNone{"no face", {Flat(HW, HH, 110)}};
    Place(hdNone.frames[0], coffee, HW / static_cast<float>(coffee.width), 0.f, 0.f, 0, 0, HW, HH);
    Scenario hdLarge{"one large face", {Flat(HW, HH, 110)}};
    Place(hdLarge.frames[0], sample, 2.1f, 0.f, 0.f, 420, 0, 1075, 1080);
    std::printf("face AI per frame at %dx%d\n", HW, HH);
    for (const Scenario& s : {hdNone, hdLarge, SmallFaces("three small faces", HW, HH, sample, coffee)}) Run(s, frames);
    context.Release();
    return 0;
}
