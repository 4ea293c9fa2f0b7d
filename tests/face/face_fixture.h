// Shared pieces of the face-AI tests: pictures made into host textures (the
// way a host delivers them) and readers for the tracker's tables.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "face/face_tracker.h"
#include "gpu/gl.h"
#include "host/frame_io.h"
#include "host/picture.h"
#include "host/picture_file.h"
#include "tests/support/gl_test.h"

inline Picture LoadTestPicture(const std::string& name) {
    Picture picture;
    std::string error;
    ReadPicture(TestDataPath(name), &picture, &error);
    return picture;
}

// Bilinear resampling of a picture into a new size.
inline Picture Resampled(const Picture& in, int width, int height) {
    Picture out;
    out.Resize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float sx = (x + 0.5f) * in.width / width - 0.5f, sy = (y + 0.5f) * in.height / height - 0.5f;
            const int x0 = std::max(0, std::min(in.width - 1, int(std::floor(sx))));
            const int y0 = std::max(0, std::min(in.height - 1, int(std::floor(sy))));
            const int x1 = std::min(in.width - 1, x0 + 1), y1 = std::min(in.height - 1, y0 + 1);
            const float fx = std::max(0.f, std::min(1.f, sx - x0)), fy = std::max(0.f, std::min(1.f, sy - y0));
            for (int c = 0; c < 4; ++c) {
                const float a = in.Row(y0)[4 * x0 + c] * (1 - fx) + in.Row(y0)[4 * x1 + c] * fx;
                const float b = in.Row(y1)[4 * x0 + c] * (1 - fx) + in.Row(y1)[4 * x1 + c] * fx;
                out.Row(y)[4 * x + c] = static_cast<uint8_t>(std::lround(a * (1 - fy) + b * fy));
            }
        }
    }
    return out;
}

// One slot's row of a table texture (width columns).
inline std::vector<float> ReadRow(uint32_t texture, int width, int row) {
    std::vector<float> all = ReadTextureRGBA(texture, width, 8);
    return std::vector<float>(all.begin() + row * width * 4, all.begin() + (row + 1) * width * 4);
}

// Raw landmark i of slot b from the mesh outputs and the crop in "Track".
struct Point3 {
    float x, y, z;
};
inline std::vector<Point3> RawLandmarks(const FaceTracker& tracker, int slot) {
    const RenderTarget& out = tracker.MeshNet().Output(24);
    std::vector<float> lm = ReadTextureRGBA(out.Texture(), out.width, out.height);
    std::vector<float> track = ReadTextureRGBA(tracker.TrackTexture(), 2, 8);
    const float* crop = &track[static_cast<size_t>(slot) * 8];
    std::vector<Point3> points(468);
    const float c = std::cos(crop[3]), s = std::sin(crop[3]);
    for (int i = 0; i < 468; ++i) {
        const float* row = &lm[static_cast<size_t>(slot) * out.width * 4];
        const float lx = row[3 * i] / 192.f - 0.5f, ly = row[3 * i + 1] / 192.f - 0.5f;
        points[i] = {crop[0] + (lx * c - ly * s) * crop[2], crop[1] + (lx * s + ly * c) * crop[2],
                     row[3 * i + 2] / 192.f * crop[2]};
    }
    return points;
}

// A tracker fed with host pictures frame by frame.
class FaceRig {
public:
    bool Start() { return tracker.Setup(); }
    ~FaceRig() {
        tracker.Release();
        frame.Release();
    }
    // Uploads the picture (remaking the host texture on a size change) and runs one frame.
    void Run(const Picture& picture, bool reset = false) {
        if (picture.width != width_ || picture.height != height_) {
            frame.Release();
            frame.Create(picture.width, picture.height);
            width_ = picture.width;
            height_ = picture.height;
        }
        frame.Upload(picture);
        const float maxUV[2] = {1.f, 1.f};
        tracker.Run(frame.Texture(), maxUV, picture.width, picture.height, settings, reset);
        glFinish();
    }
    FaceTracker tracker;
    HostFrame frame;
    FaceSettings settings;

private:
    int width_ = 0, height_ = 0;
};
