// A long evening in a few minutes: Velvora.so through plugMain for many
// frames of a face at 320 x 240 (host times at 30 frames per second, a
// parameter changed now and then as a VJ does), printing resident memory, GL
// objects and texture memory at the start, every so often, and at the end;
// all should stay flat. Then the memory one more instance costs: texture bytes
// and resident memory before and after a second instance's first frames, with
// a picture without a face and with the face.
//
//   soak_bench [--frames N] [--plugin PATH]     (default 10000 frames)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gpu/gl.h"
#include "host/frame_io.h"
#include "host/headless_context.h"
#include "host/picture_file.h"
#include "host/plugin_client.h"
#include "platform/gl_loader.h"
#include "tests/support/gl_objects.h"
#include "tests/support/resident_memory.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

// The astronaut portrait scaled into the frame's height, centred on grey.
Picture Face(const Picture& photo) {
    Picture frame;
    frame.Resize(kWidth, kHeight);
    const int left = (kWidth - kHeight) / 2;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* out = frame.Row(y) + 4 * x;
            if (x < left || x >= left + kHeight) {
                out[0] = out[1] = out[2] = 118;
                out[3] = 255;
                continue;
            }
            const int sx = (x - left) * photo.width / kHeight, sy = y * photo.height / kHeight;
            std::memcpy(out, photo.Row(sy) + 4 * sx, 4);
        }
    return frame;
}

void Report(const char* when, long frames) {
    const GLObjectCount count = CountGLObjects();
    std::printf("%-10s frame %6ld: resident %7.1f MB, texture memory %7.1f MB, textures %d, framebuffers %d, "
                "buffers %d, programs %d, queries %d\n",
                when, frames, ResidentKilobytes() / 1024.0, GLTextureBytes() / 1048576.0, count.textures,
                count.framebuffers, count.buffers, count.programs, count.queries);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    long frames = 10000;
    std::string pluginPath = VELVORA_PLUGIN_PATH;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--frames") == 0) frames = std::atol(argv[i + 1]);
        if (std::strcmp(argv[i], "--plugin") == 0) pluginPath = argv[i + 1];
    }
    HeadlessContext context;
    std::string error;
    if (!context.Create(4, 1) || !LoadGLOnce()) {
        std::fprintf(stderr, "soak_bench: no OpenGL 4.1 context: %s\n", context.Error().c_str());
        return 1;
    }
    PluginClient::EchoLog(false);
    PluginClient plugin;
    Picture photo;
    if (!plugin.Load(pluginPath) ||
        !ReadPicture(std::string(VELVORA_SOURCE_DIR) + "/tests/data/astronaut.png", &photo, &error)) {
        std::fprintf(stderr, "soak_bench: %s%s\n", plugin.Error().c_str(), error.c_str());
        return 1;
    }
    HostFrame frame;
    if (!frame.Create(kWidth, kHeight) || !frame.Upload(Face(photo))) return 1;
    FFGLTextureStruct input = frame.Input();
    const FFGLViewportStruct viewport{0, 0, kWidth, kHeight};

    auto runFrames = [&](FFInstanceID instance, long first, long count) {
        for (long i = first; i < first + count; ++i) {
            frame.BindOutput();
            plugin.SetTime(instance, i / 30.0);
            if (plugin.Process(instance, &input, frame.Framebuffer()) != FF_SUCCESS) return false;
        }
        return true;
    };

    const long emptyResident = ResidentKilobytes();
    const int64_t emptyTextures = GLTextureBytes();
    FFInstanceID instance = plugin.Instantiate(viewport);
    if (instance == nullptr || !runFrames(instance, 0, 30)) return 1;
    Report("start", 30);
    double seconds = 0.0;
    const long step = frames >= 10 ? frames / 10 : 1;
    for (long done = 0; done < frames; done += step) {
        // Now and then a VJ turns a knob: smoothing, then the face count.
        plugin.SetParam(instance, 1, float((done / step) % 2 == 0 ? 80 : 55));
        plugin.SetParam(instance, 34, float((done / step) % 3));
        const auto start = std::chrono::steady_clock::now();
        if (!runFrames(instance, 30 + done, step)) return 1;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Report(done + step >= frames ? "end" : "", 30 + done + step);
    }
    std::printf("%ld frames in %.0f s (%.1f ms a frame on this GL)\n", frames, seconds, 1000.0 * seconds / frames);

    // What one more instance costs at each "Max Face Number", showing a picture
    // without a face and the face, after enough frames for a face to be found
    // (or for the search to settle on none).
    Picture grey;
    grey.Resize(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) std::memset(grey.Row(y), 118, 4 * kWidth);
    HostFrame empty;
    if (!empty.Create(kWidth, kHeight) || !empty.Upload(grey)) return 1;
    const FFGLTextureStruct emptyInput = empty.Input();
    for (int maxFaces : {0, 3, 7}) {
        for (const bool withFace : {false, true}) {
            plugin.SetParam(instance, 34, float(maxFaces));
            runFrames(instance, 0, 3);
            const long resident = ResidentKilobytes();
            const int64_t textures = GLTextureBytes();
            FFInstanceID second = plugin.Instantiate(viewport);
            if (second == nullptr) return 1;
            plugin.SetParam(second, 34, float(maxFaces));
            const int64_t instantiated = GLTextureBytes();
            for (long i = 0; i < 30; ++i) {
                frame.BindOutput();
                plugin.SetTime(second, i / 30.0);
                FFGLTextureStruct shown = withFace ? input : emptyInput;
                plugin.Process(second, &shown, frame.Framebuffer());
            }
            std::printf("one more instance, Max Face Number %d, %-7s: texture memory +%.1f MB at instantiation, "
                        "+%.1f MB after 30 frames, resident +%.1f MB\n",
                        maxFaces + 1, withFace ? "a face" : "no face", (instantiated - textures) / 1048576.0,
                        (GLTextureBytes() - textures) / 1048576.0, (ResidentKilobytes() - resident) / 1024.0);
            plugin.Deinstantiate(second);
        }
    }
    std::printf("first instance over an empty context: texture memory +%.1f MB, resident +%.1f MB\n",
                (GLTextureBytes() - emptyTextures) / 1048576.0, (ResidentKilobytes() - emptyResident) / 1024.0);
    plugin.Deinstantiate(instance);
    return 0;
}
