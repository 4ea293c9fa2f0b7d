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

#include <nlohmann/json.hpp>

#include "face/face_table_layout.h"
#include "host/commands.h"
#include "host/effect_session.h"
#include "host/output_path.h"
#include "host/param_settings.h"
#include "host/picture_file.h"
#include "host/plugin_client.h"
#include "host/still_picture.h"
#include "host/temp_output.h"
#include "host/texture_readback.h"
#include "host/video_pipe.h"
#include "plugin/face_diagnostics.h"

extern "C" FFMixed plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);
extern "C" void SetLogCallback(FFLogFunction callback);

namespace {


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

using Json = nlohmann::ordered_json;

// Numbers rounded to what a picture measure means, so the file stays readable.
double Rounded(float value, double unit) { return std::round(double(value) / unit) * unit; }

Json Quad(const float* v) { return Json::array({Rounded(v[0], 1e-4), Rounded(v[1], 1e-4), Rounded(v[2], 1e-4), Rounded(v[3], 1e-5)}); }

Json FrameJson(int frame, const FaceTablesSnapshot& s) {
    Json faces = Json::array();
    for (int b = 0; b < kFaceSlots; ++b) {
        if (!s.Listed(b)) continue;
        const float* state = s.Face(FaceCol::kState, b);
        const bool active = state[0] > 0.5f;
        Json face;
        face["slot"] = b;
        face["active"] = active;
        face["presence"] = Rounded(state[1], 1e-4);
        if (!active) {
            face["end_reason"] = std::lround(state[3]);
            face["detail"] = Rounded(state[2], 1e-3);
            faces.push_back(face);
            continue;
        }
        face["age"] = std::lround(state[2]);
        face["new"] = state[3] > 0.5f;
        face["end_reason"] = 0;
        face["trust"] = Rounded(s.Face(FaceCol::kTrust, b)[0], 1e-4);
        face["opacity"] = Rounded(s.Face(FaceCol::kMotion, b)[1], 1e-4);
        face["speed"] = Rounded(s.Face(FaceCol::kMotion, b)[0], 1e-5);
        face["weak_count"] = std::lround(s.Face(FaceCol::kChecks, b)[3]);
        face["eyes"] = Quad(s.Face(FaceCol::kEyes, b));
        face["tile"] = Quad(s.Face(FaceCol::kTile, b));
        face["crop"] = Quad(s.Face(FaceCol::kNextCrop, b));
        const float* rows[3] = {s.Pose(PoseCol::kRow0, b), s.Pose(PoseCol::kRow1, b), s.Pose(PoseCol::kRow2, b)};
        Json rotation = Json::array();
        for (const float* row : rows)
            rotation.push_back(Json::array({Rounded(row[0], 1e-5), Rounded(row[1], 1e-5), Rounded(row[2], 1e-5)}));
        face["pose"] = {{"valid", s.Pose(PoseCol::kState, b)[1] > 0.5f},
                        {"rotation", rotation},
                        {"scale", Rounded(rows[0][3], 1e-5)},
                        {"translation", Json::array({Rounded(rows[1][3], 1e-3), Rounded(rows[2][3], 1e-3),
                                                     Rounded(s.Pose(PoseCol::kDepthVel, b)[0], 1e-3)})}};
        Json landmarks = Json::array();
        for (int i = 0; i < kLandmarkCount; ++i) {
            const float* p = s.Landmark(i, b);
            if (p[3] > 0.5f)
                landmarks.push_back(Json::array({Rounded(p[0], 1e-3), Rounded(p[1], 1e-3), Rounded(p[2], 1e-3)}));
            else
                landmarks.push_back(nullptr);
        }
        face["landmarks"] = landmarks;
        faces.push_back(face);
    }
    return Json{{"frame", frame}, {"faces", faces}};
}

// The report streams: a header, then one frame object at a time, so a long
// video never holds all of its frames in memory. Any input name (quotes,
// bytes that are no UTF-8) comes out as valid JSON.
class JsonReport {
public:
    bool Open(const std::string& path, const std::string& input, int width, int height, std::string* error) {
        if (!output_.Create(path, error)) return false;
        path_ = path;
        file_ = std::fopen(output_.Path().c_str(), "w");
        if (file_ == nullptr) {
            *error = "cannot write '" + path + "'";
            return false;
        }
        Json header{{"input", input}, {"width", width}, {"height", height}};
        std::string text = Dump(header);
        text.pop_back();  // the frames follow inside the same object
        std::fprintf(file_, "%s,\"frames\":[\n", text.c_str());
        return true;
    }
    void Add(const Json& frame) {
        if (file_ != nullptr) std::fprintf(file_, "%s%s", frames_++ == 0 ? "" : ",\n", Dump(frame).c_str());
    }
    // Complete and under its name, or nothing.
    bool Finish(std::string* error) {
        if (file_ == nullptr) return false;
        std::fprintf(file_, "\n]}\n");
        const bool written = std::ferror(file_) == 0;
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!written || !closed) {
            *error = "cannot write '" + path_ + "'";
            output_.Discard();
            return false;
        }
        return output_.Commit(error);
    }
    ~JsonReport() {
        if (file_ != nullptr) std::fclose(file_);
    }

private:
    static std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

    TempOutput output_;
    std::string path_;
    FILE* file_ = nullptr;
    int frames_ = 0;
};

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

    JsonReport json;
    const bool writeJson = !line.json.empty();
    if (writeJson && (!OutputIsNotAFolder(line.json, &error) ||
                      !json.Open(line.json, line.input, picture.width, picture.height, &error))) {
        PrintError(error);
        return kExitBadInput;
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
                if (writeJson) json.Add(FrameJson(i, snapshot));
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
    if (writeJson && status == 0 && !json.Finish(&error)) {
        PrintError(error);
        status = kExitFailure;
    }
    return status;
}
