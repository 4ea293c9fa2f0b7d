// velvora run: a picture or a video through the effect, frame by frame, the
// way a video host drives an FFGL effect.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host/commands.h"
#include "host/effect_session.h"
#include "host/frame_io.h"
#include "host/output_path.h"
#include "host/param_settings.h"
#include "host/picture_file.h"
#include "host/plugin_client.h"
#include "host/progress_bar.h"
#include "host/still_picture.h"
#include "host/temp_output.h"
#include "host/video_pipe.h"

namespace {

// What the output file shows of one frame.
Picture Shown(const CommandLine& line, const EffectSession& session, const Picture& input, const Picture& result) {
    // The panel count must match the width RunVideo gives the writer: three with a matte, two
    // without, one when only the result is shown.
    if (!line.sideBySide) return result;
    return session.MatteAlpha() ? MattePanels(input, result) : SideBySide(input, result);
}

// Uploads the picture once, processes it repeatedly with advancing time and keeps the last result.
int RunPicture(const CommandLine& line, const PluginClient& plugin, const std::vector<ParamSetting>& settings) {
    std::string error;
    Picture input;
    if (!ReadPicture(line.input, &input, &error)) {
        PrintError(error);
        return kExitBadInput;
    }
    // Made before the session, so an output that cannot be created fails before any rendering. On
    // each early return below, its destructor removes the temporary file.
    TempOutput output;
    if (!output.Create(line.output, &error)) {
        PrintError(error);
        return kExitBadInput;
    }
    EffectSession session(plugin);
    // A failed upload sets no message, so an empty error here means that the upload failed.
    if (!session.Start(input.width, input.height, settings, &error, line.copies) || !session.Upload(input)) {
        PrintError(error.empty() ? "cannot upload the picture" : error);
        return kExitFailure;
    }
    Picture result;
    // Faces are found a frame after they are shown and fade in over the next
    // ones: a still picture runs until the tracking has settled.
    int frames = line.frames > 0 ? line.frames : kStillFrames;
    // Time follows the frame number: at 30 frames per second, frame 15 is shown at 0.5 seconds.
    // Each read-back overwrites result, so the last one remains.
    for (int i = 0; i < frames; ++i) {
        if (!session.Process(i / kStillFps, &error) || !session.ReadOutput(&result, &error)) {
            PrintError(error);
            return kExitFailure;
        }
    }
    // Commit runs only after a successful write, so a failed one never replaces an existing
    // output.
    if (!WritePicture(output.Path(), Shown(line, session, input, result), &error) ||
        !output.Commit(&error)) {
        PrintError(error);
        return kExitFailure;
    }
    std::fprintf(stderr, "velvora: wrote %s\n", line.output.c_str());
    return 0;
}

// Reads one frame ahead of the loop, then uploads, processes, reads back and writes frame by
// frame. The output takes its final name only after the writer has finished.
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
    // Read gives 1 for a frame, 0 at the end of the stream and a negative number on an error.
    if (got <= 0) {
        PrintError(got == 0 ? "'" + line.input + "' has no video frames" : error);
        return kExitBadInput;
    }
    TempOutput output;
    if (!output.Create(line.output, &error)) {
        PrintError(error);
        return kExitBadInput;
    }
    EffectSession session(plugin);
    if (!session.Start(info.width, info.height, settings, &error, line.copies)) {
        PrintError(error);
        return kExitFailure;
    }
    VideoWriter writer;
    // The writer needs its width up front: a 640-pixel video with matte panels is written 1920
    // pixels wide.
    const int panels = line.sideBySide ? (session.MatteAlpha() ? 3 : 2) : 1;
    // The matte travels in the file's alpha; side-by-side panels are opaque.
    const bool alpha = session.MatteAlpha() && !line.sideBySide;
    if (!writer.Open(output.Path(), panels * info.width, info.height, info.rate, line.input, alpha, &error)) {
        PrintError(error);
        return kExitFailure;
    }
    long limit = line.frames > 0 ? line.frames : 0;
    // A total for the bar only. With a limit of 100, a video of 250 frames or of unknown length
    // gives 100, and one of 60 gives 60; without a limit, an unknown length stays 0.
    long total = limit > 0 && (info.frames == 0 || limit < info.frames) ? limit : info.frames;
    ProgressBar progress(total);
    long done = 0;
    Picture result;
    const auto start = std::chrono::steady_clock::now();
    // The first pass uses the frame already read above.
    while (got == 1 && (limit == 0 || done < limit)) {
        // The effect's time comes from the frame number and not from the clock, so slow processing
        // does not change the animation.
        if (!session.Upload(input) || !session.Process(done / info.fps, &error) ||
            !session.ReadOutput(&result, &error) ||
            !writer.Write(Shown(line, session, input, result), &error)) {
            // Finish ends the bar's line, so the error starts on a fresh one.
            progress.Finish(done);
            PrintError(error.empty() ? "cannot upload a frame" : error);
            return kExitFailure;
        }
        progress.Update(++done);
        // Nothing is read past the limit, so damage later in the stream cannot fail a run that
        // already has its frames.
        if (limit == 0 || done < limit) got = reader.Read(&input, &error);
    }
    progress.Finish(done);
    // A decoding error midway returns before Commit, so no shortened video appears under the
    // output name.
    if (got < 0) {
        PrintError(error);
        return kExitBadInput;
    }
    // The writer must finish first: Commit renames the file, which has to be complete by then.
    if (!writer.Finish(&error) || !output.Commit(&error)) {
        PrintError(error);
        return kExitFailure;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "velvora: wrote %s (%ld frames, %.1f frames per second)\n", line.output.c_str(), done,
                 seconds > 0.0 ? double(done) / seconds : 0.0);
    return 0;
}

}  // namespace

// Checks the file names before loading the plugin, and the settings before opening the input, so
// wrong arguments fail early.
int RunCommand(const CommandLine& line) {
    std::string error;
    if (!OutputIsNotAFolder(line.output, &error)) {
        PrintError(error);
        return kExitBadInput;
    }
    bool pictureIn = IsPictureFileName(line.input);
    if (pictureIn != IsPictureFileName(line.output)) {
        PrintError("'" + line.output + "': " +
                   (pictureIn ? "a picture gives a picture: OUTPUT must end in .png, .jpg or .jpeg"
                              : "a video gives a video: OUTPUT must not be a picture file name"));
        return kExitBadInput;
    }
    if (!pictureIn && !VideoOutputFormatKnown(line.output, &error)) {
        PrintError(error);
        return kExitBadInput;
    }
    // Lives here so that it outlasts the session inside RunPicture or RunVideo; the plugin unloads
    // after its instances are gone.
    PluginClient plugin;
    if (!plugin.Load(line.plugin)) {
        PrintError(plugin.Error());
        return kExitBadInput;
    }
    std::vector<ParamSetting> settings;
    if (!ResolveSettings(plugin, line.settings, &settings, &error)) {
        PrintError(error);
        return kExitBadInput;
    }
    // Must follow ResolveSettings, since the settings decide whether a matte is wanted.
    // Side-by-side output is exempt because its panels are opaque.
    if (!pictureIn && !line.sideBySide && MatteAlphaWanted(plugin, settings) &&
        !VideoAlphaCodec(line.output, nullptr)) {
        PrintError("'" + line.output + "': the person matte needs a video format that carries alpha: " +
                   kVideoAlphaFormats);
        return kExitBadInput;
    }
    return pictureIn ? RunPicture(line, plugin, settings) : RunVideo(line, plugin, settings);
}
