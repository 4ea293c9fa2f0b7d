// velvora run: a picture or a video through the effect, frame by frame, the
// way a video host drives an FFGL effect.
#include <cstdio>
#include <string>
#include <vector>

#include "ffgl/gl_loader.h"
#include "host/commands.h"
#include "host/frame_io.h"
#include "host/headless_context.h"
#include "host/param_settings.h"
#include "host/picture_file.h"
#include "host/plugin_client.h"
#include "host/progress_bar.h"
#include "host/temp_output.h"
#include "host/video_pipe.h"

namespace {

// A still picture stands for a camera showing it at this rate.
constexpr double kStillFps = 30.0;

// The GL side of a run: the context, the host's frame objects and one plugin
// instance. Torn down in reverse with the context current.
class EffectSession {
public:
    explicit EffectSession(const PluginClient& plugin) : plugin_(plugin) {}
    ~EffectSession() {
        if (instance_ != nullptr) plugin_.Deinstantiate(instance_);
        frame_.Release();
        context_.Destroy();
    }

    bool Start(int width, int height, const std::vector<ParamSetting>& settings, std::string* error) {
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
        return true;
    }

    bool Upload(const Picture& picture) { return frame_.Upload(picture); }

    bool Process(double seconds, Picture* result, std::string* error) {
        plugin_.SetTime(instance_, seconds);
        frame_.BindOutput();
        FFGLTextureStruct input = frame_.Input();
        if (plugin_.Process(instance_, &input, frame_.Framebuffer()) != FF_SUCCESS) {
            *error = "the plugin failed to process a frame";
            return false;
        }
        if (!frame_.ReadOutput(result)) {
            *error = "cannot read the frame back from the GPU";
            return false;
        }
        return true;
    }

private:
    const PluginClient& plugin_;
    HeadlessContext context_;
    HostFrame frame_;
    FFInstanceID instance_ = nullptr;
};

int RunPicture(const CommandLine& line, const PluginClient& plugin, const std::vector<ParamSetting>& settings) {
    std::string error;
    Picture input;
    if (!ReadPicture(line.input, &input, &error)) {
        PrintError(error);
        return kExitBadInput;
    }
    TempOutput output;
    if (!output.Create(line.output, &error)) {
        PrintError(error);
        return kExitBadInput;
    }
    EffectSession session(plugin);
    if (!session.Start(input.width, input.height, settings, &error) || !session.Upload(input)) {
        PrintError(error.empty() ? "cannot upload the picture" : error);
        return kExitFailure;
    }
    Picture result;
    int frames = line.frames > 0 ? line.frames : 1;
    for (int i = 0; i < frames; ++i) {
        if (!session.Process(i / kStillFps, &result, &error)) {
            PrintError(error);
            return kExitFailure;
        }
    }
    if (!WritePicture(output.Path(), line.sideBySide ? SideBySide(input, result) : result, &error) ||
        !output.Commit(&error)) {
        PrintError(error);
        return kExitFailure;
    }
    std::fprintf(stderr, "velvora: wrote %s\n", line.output.c_str());
    return 0;
}

int RunVideo(const CommandLine& line, const PluginClient& plugin, const std::vector<ParamSetting>& settings) {
    std::string error;
    VideoInfo info;
    if (!ProbeVideo(line.input, &info, &error)) {
        PrintError(error);
        return kExitBadInput;
    }
    VideoReader reader;
    if (!reader.Open(line.input, info, &error)) {
        PrintError(error);
        return kExitFailure;
    }
    // The first frame proves the stream decodes before anything is made.
    Picture input;
    int got = reader.Read(&input, &error);
    if (got <= 0) {
        PrintError(got == 0 ? "'" + line.input + "' has no video frames" : error);
        return kExitBadInput;
    }
    TempOutput output;
    if (!output.Create(line.output, &error)) {
        PrintError(error);
        return kExitBadInput;
    }
    VideoWriter writer;
    int outputWidth = line.sideBySide ? 2 * info.width : info.width;
    if (!writer.Open(output.Path(), outputWidth, info.height, info.rate, line.input, &error)) {
        PrintError(error);
        return kExitFailure;
    }
    EffectSession session(plugin);
    if (!session.Start(info.width, info.height, settings, &error)) {
        PrintError(error);
        return kExitFailure;
    }
    long limit = line.frames > 0 ? line.frames : 0;
    long total = limit > 0 && (info.frames == 0 || limit < info.frames) ? limit : info.frames;
    ProgressBar progress(total);
    long done = 0;
    Picture result;
    while (got == 1 && (limit == 0 || done < limit)) {
        if (!session.Upload(input) || !session.Process(done / info.fps, &result, &error) ||
            !writer.Write(line.sideBySide ? SideBySide(input, result) : result, &error)) {
            progress.Finish(done);
            PrintError(error.empty() ? "cannot upload a frame" : error);
            return kExitFailure;
        }
        progress.Update(++done);
        if (limit == 0 || done < limit) got = reader.Read(&input, &error);
    }
    progress.Finish(done);
    if (got < 0) {
        PrintError(error);
        return kExitBadInput;
    }
    if (!writer.Finish(&error) || !output.Commit(&error)) {
        PrintError(error);
        return kExitFailure;
    }
    std::fprintf(stderr, "velvora: wrote %s (%ld frames)\n", line.output.c_str(), done);
    return 0;
}

}  // namespace

int RunCommand(const CommandLine& line) {
    bool pictureIn = IsPictureFileName(line.input);
    if (pictureIn != IsPictureFileName(line.output)) {
        PrintError(pictureIn ? "a picture gives a picture: OUTPUT must end in .png, .jpg or .jpeg"
                             : "a video gives a video: OUTPUT must not be a picture file name");
        return kExitBadInput;
    }
    PluginClient plugin;
    if (!plugin.Load(line.plugin)) {
        PrintError(plugin.Error());
        return kExitBadInput;
    }
    std::vector<ParamSetting> settings;
    for (const std::string& text : line.settings) {
        ParamSetting setting;
        std::string error;
        if (!ResolveSetting(plugin, text, &setting, &error)) {
            PrintError(error);
            return kExitBadInput;
        }
        settings.push_back(setting);
    }
    return pictureIn ? RunPicture(line, plugin, settings) : RunVideo(line, plugin, settings);
}
