// velvora faces: runs the effect over a picture or a video, the way a host
// does, and reports what its face AI knows after each frame: every slot's face
// table state, eye geometry and tile, the filtered head pose and the 468
// smoothed landmarks in picture pixels (x right, y down).
//
// It loads Velvora.so and drives it through plugMain (instantiate,
// parameters, time, process) exactly as `run` does, and after each frame asks
// the instance for its face records through the effect's one diagnostic code
// (plugin/face_diagnostics.h).
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/commands.h"
#include "host/effect_session.h"
#include "host/output_path.h"
#include "host/param_settings.h"
#include "host/picture_file.h"
#include "host/plugin_client.h"
#include "host/still_picture.h"
#include "host/temp_output.h"
#include "host/video_pipe.h"
#include "plugin/face_diagnostics.h"

namespace {

// Active slots and slots that ended this frame (they carry the reason).
bool Listed(const FaceRecord& r) { return r.active != 0 || r.ended != 0; }

void PrintSummary(int frame, const FaceRecords& records) {
    int count = 0;
    for (const FaceRecord& r : records.slots) count += r.active != 0 ? 1 : 0;
    std::printf("frame %d: %d face%s\n", frame, count, count == 1 ? "" : "s");
    for (int b = 0; b < kFaceRecordSlots; ++b) {
        const FaceRecord& r = records.slots[b];
        if (!Listed(r)) continue;
        if (r.active != 0) {
            std::printf("  slot %d: presence %.3f age %.0f trust %.3f opacity %.3f eyes (%.1f, %.1f) distance %.1f "
                        "angle %.3f\n",
                        b, r.presence, r.age, r.trust, r.opacity, r.eyes[0], r.eyes[1], r.eyes[2], r.eyes[3]);
        } else {
            std::printf("  slot %d: ended, reason %.0f, presence %.3f\n", b, r.endReason, r.presence);
        }
    }
}

using Json = nlohmann::ordered_json;

// Numbers rounded to what a picture measure means, so the file stays readable.
double Rounded(float value, double unit) { return std::round(double(value) / unit) * unit; }

Json Quad(const float* v) { return Json::array({Rounded(v[0], 1e-4), Rounded(v[1], 1e-4), Rounded(v[2], 1e-4), Rounded(v[3], 1e-5)}); }

Json FrameJson(int frame, const FaceRecords& records) {
    Json faces = Json::array();
    for (int b = 0; b < kFaceRecordSlots; ++b) {
        const FaceRecord& r = records.slots[b];
        if (!Listed(r)) continue;
        const bool active = r.active != 0;
        Json face;
        face["slot"] = b;
        face["active"] = active;
        face["presence"] = Rounded(r.presence, 1e-4);
        if (!active) {
            face["end_reason"] = std::lround(r.endReason);
            face["detail"] = Rounded(r.age, 1e-3);
            faces.push_back(face);
            continue;
        }
        face["age"] = std::lround(r.age);
        face["new"] = r.fresh != 0;
        face["end_reason"] = 0;
        face["trust"] = Rounded(r.trust, 1e-4);
        face["opacity"] = Rounded(r.opacity, 1e-4);
        face["speed"] = Rounded(r.speed, 1e-5);
        face["weak_count"] = std::lround(r.weakCount);
        face["eyes"] = Quad(r.eyes);
        face["tile"] = Quad(r.tile);
        face["crop"] = Quad(r.crop);
        Json rotation = Json::array();
        for (const float* row : r.rotation)
            rotation.push_back(Json::array({Rounded(row[0], 1e-5), Rounded(row[1], 1e-5), Rounded(row[2], 1e-5)}));
        face["pose"] = {{"valid", r.poseValid != 0},
                        {"rotation", rotation},
                        {"scale", Rounded(r.scale, 1e-5)},
                        {"translation", Json::array({Rounded(r.translation[0], 1e-3), Rounded(r.translation[1], 1e-3),
                                                     Rounded(r.translation[2], 1e-3)})}};
        Json landmarks = Json::array();
        for (int i = 0; i < kFaceRecordLandmarks; ++i) {
            const float* p = r.landmarks[i];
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
// records as they stand after it.
bool ProcessFrame(const PluginClient& plugin, EffectSession* session, const Picture& picture, double seconds,
                  FaceRecords* records, std::string* error) {
    if (!session->Upload(picture)) {
        *error = "cannot upload a frame";
        return false;
    }
    if (!session->Process(seconds, error)) return false;
    if (plugin.Call(kFaceRecordsCode, static_cast<void*>(records), session->Instance()).UIntValue != FF_SUCCESS) {
        *error = "the plugin gives no face records";
        return false;
    }
    return true;
}

}  // namespace

int FacesCommand(const CommandLine& line) {
    PluginClient plugin;
    if (!plugin.Load(line.plugin)) {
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
        // About 60 KB: on the heap.
        const auto records = std::make_unique<FaceRecords>();
        for (int i = 0; status == 0 && (frames == 0 || i < frames); ++i) {
            if (!ProcessFrame(plugin, &session, picture, i / fps, records.get(), &error)) {
                PrintError(error);
                status = kExitFailure;
                break;
            }
            const bool last = still ? i + 1 == frames : false;
            if (!still || last) {
                PrintSummary(i, *records);
                if (writeJson) json.Add(FrameJson(i, *records));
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
