// velvora faces: runs the effect over a picture or a video, the way a host
// does, and reports what its face AI knows after each frame: every slot's face
// table state, eye geometry and tile, the filtered head pose and the 468
// smoothed landmarks in picture pixels (x right, y down).
//
// The face tables live in GPU textures inside the effect instance, which a
// separate plugin library does not show to its host. So this command runs the
// effect's own code linked into this program: it still drives it only through
// plugMain (instantiate, parameters, time, process), exactly as `run` drives
// Velvora.so, and after each frame reads the instance's tables, named by the
// effect's one diagnostic view (plugin/face_diagnostics.h), with synchronous
// GPU reads (fine for a diagnostic; the effect itself never reads
// synchronously).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "face/face_table_layout.h"
#include "host/commands.h"
#include "host/effect_session.h"
#include "host/param_settings.h"
#include "host/picture_file.h"
#include "host/plugin_client.h"
#include "host/texture_readback.h"
#include "host/video_pipe.h"
#include "plugin/face_diagnostics.h"

extern "C" FFMixed plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);
extern "C" void SetLogCallback(FFLogFunction callback);

namespace {

// A still picture stands for a camera showing it: this many frames at 30 per
// second let the tracking settle; the last one is reported.
constexpr int kStillFrames = 30;
constexpr double kStillFps = 30.0;

std::vector<float> ReadTexture(uint32_t texture, int width, int height) {
    std::vector<float> texels(static_cast<size_t>(width) * height * 4, 0.f);
    if (texture != 0) ReadTextureTexels(texture, width, height, texels.data());
    return texels;
}

// One frame's face tables as read back.
struct FaceTablesSnapshot {
    std::vector<float> face;       // 14 x 8
    std::vector<float> pose;       // 8 x 8
    std::vector<float> landmarks;  // 468 x 8, "Lm"

    const float* Face(int column, int slot) const { return &face[(slot * FaceCol::kWidth + column) * 4]; }
    const float* Pose(int column, int slot) const { return &pose[(slot * PoseCol::kWidth + column) * 4]; }
    const float* Landmark(int i, int slot) const { return &landmarks[(slot * kLandmarkCount + i) * 4]; }
    // Active slots and slots that ended this frame (they carry the reason).
    bool Listed(int slot) const { return Face(FaceCol::kState, slot)[0] > 0.5f || Face(FaceCol::kState, slot)[3] > 0.5f; }
};

FaceTablesSnapshot Snapshot(const FaceTableTextures& tables) {
    FaceTablesSnapshot s;
    s.face = ReadTexture(tables.face, FaceCol::kWidth, kFaceSlots);
    s.pose = ReadTexture(tables.pose, PoseCol::kWidth, kFaceSlots);
    s.landmarks = ReadTexture(tables.landmarks, kLandmarkCount, kFaceSlots);
    return s;
}

void PrintSummary(int frame, const FaceTablesSnapshot& s) {
    int count = 0;
    for (int b = 0; b < kFaceSlots; ++b) count += s.Face(FaceCol::kState, b)[0] > 0.5f ? 1 : 0;
    std::printf("frame %d: %d face%s\n", frame, count, count == 1 ? "" : "s");
    for (int b = 0; b < kFaceSlots; ++b) {
        if (!s.Listed(b)) continue;
        const float* state = s.Face(FaceCol::kState, b);
        const float* eyes = s.Face(FaceCol::kEyes, b);
        if (state[0] > 0.5f) {
            std::printf("  slot %d: presence %.3f age %.0f trust %.3f opacity %.3f eyes (%.1f, %.1f) distance %.1f "
                        "angle %.3f\n",
                        b, state[1], state[2], s.Face(FaceCol::kTrust, b)[0], s.Face(FaceCol::kMotion, b)[1],
                        eyes[0], eyes[1], eyes[2], eyes[3]);
        } else {
            std::printf("  slot %d: ended, reason %.0f, presence %.3f\n", b, state[3], state[1]);
        }
    }
}

void WriteQuad(FILE* out, const float* v) { std::fprintf(out, "[%.4f, %.4f, %.4f, %.5f]", v[0], v[1], v[2], v[3]); }

void WriteFrameJson(FILE* out, int frame, const FaceTablesSnapshot& s, bool first) {
    std::fprintf(out, "%s    {\"frame\": %d, \"faces\": [", first ? "" : ",\n", frame);
    bool firstFace = true;
    for (int b = 0; b < kFaceSlots; ++b) {
        if (!s.Listed(b)) continue;
        const float* state = s.Face(FaceCol::kState, b);
        const bool active = state[0] > 0.5f;
        std::fprintf(out, "%s\n      {\"slot\": %d, \"active\": %s, \"presence\": %.4f", firstFace ? "" : ",", b,
                     active ? "true" : "false", state[1]);
        firstFace = false;
        if (!active) {
            std::fprintf(out, ", \"end_reason\": %.0f, \"detail\": %.3f}", state[3], state[2]);
            continue;
        }
        std::fprintf(out, ", \"age\": %.0f, \"new\": %s, \"end_reason\": 0", state[2], state[3] > 0.5f ? "true" : "false");
        std::fprintf(out, ", \"trust\": %.4f, \"opacity\": %.4f, \"speed\": %.5f", s.Face(FaceCol::kTrust, b)[0],
                     s.Face(FaceCol::kMotion, b)[1], s.Face(FaceCol::kMotion, b)[0]);
        std::fprintf(out, ", \"weak_count\": %.0f", s.Face(FaceCol::kChecks, b)[3]);
        std::fprintf(out, ", \"eyes\": ");
        WriteQuad(out, s.Face(FaceCol::kEyes, b));
        std::fprintf(out, ", \"tile\": ");
        WriteQuad(out, s.Face(FaceCol::kTile, b));
        std::fprintf(out, ", \"crop\": ");
        WriteQuad(out, s.Face(FaceCol::kNextCrop, b));
        const float* r0 = s.Pose(PoseCol::kRow0, b);
        const float* r1 = s.Pose(PoseCol::kRow1, b);
        const float* r2 = s.Pose(PoseCol::kRow2, b);
        std::fprintf(out,
                     ",\n       \"pose\": {\"valid\": %s, \"rotation\": [[%.5f, %.5f, %.5f], [%.5f, %.5f, %.5f], "
                     "[%.5f, %.5f, %.5f]], \"scale\": %.5f, \"translation\": [%.3f, %.3f, %.3f]}",
                     s.Pose(PoseCol::kState, b)[1] > 0.5f ? "true" : "false", r0[0], r0[1], r0[2], r1[0], r1[1],
                     r1[2], r2[0], r2[1], r2[2], r0[3], r1[3], r2[3], s.Pose(PoseCol::kDepthVel, b)[0]);
        std::fprintf(out, ",\n       \"landmarks\": [");
        for (int i = 0; i < kLandmarkCount; ++i) {
            const float* p = s.Landmark(i, b);
            if (p[3] > 0.5f)
                std::fprintf(out, "%s[%.3f, %.3f, %.3f]", i == 0 ? "" : ", ", p[0], p[1], p[2]);
            else
                std::fprintf(out, "%snull", i == 0 ? "" : ", ");
        }
        std::fprintf(out, "]}");
    }
    std::fprintf(out, "%s]}", firstFace ? "" : "\n    ");
}

// One frame of the picture through the effect, then the instance's face
// tables as they stand after it.
bool ProcessFrame(EffectSession* session, const Picture& picture, double seconds, FaceTablesSnapshot* snapshot,
                  std::string* error) {
    if (!session->Upload(picture)) {
        *error = "cannot upload a frame";
        return false;
    }
    if (!session->Process(seconds, error)) return false;
    *snapshot = Snapshot(InstanceFaceTables(session->Instance()));
    return true;
}

}  // namespace

int FacesCommand(const CommandLine& line) {
    PluginClient plugin;
    if (!plugin.LoadLinked(&plugMain, &SetLogCallback)) {
        PrintError(plugin.Error());
        return kExitFailure;
    }
    std::vector<ParamSetting> settings;
    std::string error;
    if (!ResolveSettings(plugin, line.settings, &settings, &error)) {
        PrintError(error);
        return kExitBadInput;
    }

    const bool still = IsPictureFileName(line.input);
    Picture picture;
    VideoInfo info;
    VideoReader reader;
    if (still) {
        if (!ReadPicture(line.input, &picture, &error)) {
            PrintError(error);
            return kExitBadInput;
        }
    } else {
        if (!ProbeVideo(line.input, &info, &error) || !reader.Open(line.input, info, &error)) {
            PrintError(error);
            return kExitBadInput;
        }
        const int got = reader.Read(&picture, &error);
        if (got <= 0) {
            PrintError(got == 0 ? "'" + line.input + "' has no video frames" : error);
            return kExitBadInput;
        }
    }

    FILE* json = nullptr;
    if (!line.json.empty()) {
        json = std::fopen(line.json.c_str(), "w");
        if (json == nullptr) {
            PrintError("cannot write '" + line.json + "'");
            return kExitBadInput;
        }
        std::fprintf(json, "{\"input\": \"%s\", \"width\": %d, \"height\": %d, \"frames\": [\n", line.input.c_str(),
                     picture.width, picture.height);
    }
    int status = 0;
    {
        EffectSession session(plugin);
        if (!session.Start(picture.width, picture.height, settings, &error)) {
            PrintError(error);
            status = kExitFailure;
        }
        const int frames = line.frames > 0 ? line.frames : (still ? kStillFrames : 0);
        const double fps = still || info.fps <= 0 ? kStillFps : info.fps;
        bool firstReported = true;
        for (int i = 0; status == 0 && (frames == 0 || i < frames); ++i) {
            FaceTablesSnapshot snapshot;
            if (!ProcessFrame(&session, picture, i / fps, &snapshot, &error)) {
                PrintError(error);
                status = kExitFailure;
                break;
            }
            const bool last = still ? i + 1 == frames : false;
            if (!still || last) {
                PrintSummary(i, snapshot);
                if (json != nullptr) WriteFrameJson(json, i, snapshot, firstReported);
                firstReported = false;
            }
            if (!still) {
                const int got = reader.Read(&picture, &error);
                if (got < 0) {
                    PrintError(error);
                    status = kExitBadInput;
                }
                if (got <= 0) break;
            }
        }
    }
    if (json != nullptr) {
        std::fprintf(json, "\n]}\n");
        if (std::fclose(json) != 0 && status == 0) {
            PrintError("cannot write '" + line.json + "'");
            status = kExitFailure;
        }
    }
    return status;
}
