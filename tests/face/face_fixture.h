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

// A camera looking at a still picture: every picture differs from the one
// before in a grid sample, as sensor noise makes it.
inline Picture NoisyCamera(const Picture& still, int frame) {
    Picture out = still;
    uint8_t* texel = out.Row(out.height / 72) + 4 * (out.width / 128);
    texel[0] = static_cast<uint8_t>((texel[0] + 3 * frame) % 256);
    return out;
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

// The picture with the pixel under its first grid sample nudged by 1/255 on
// odd frames: a camera that sends a new, nearly equal picture every frame,
// where the unchanged picture would count as repeated.
inline Picture Nudged(const Picture& in, int frame) {
    Picture out = in;
    if (frame % 2 == 1) {
        uint8_t* texel = out.Row(out.height / 72) + 4 * (out.width / 128);
        texel[0] = texel[0] > 0 ? texel[0] - 1 : 1;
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
    bool Start() { return tracker.Create(); }
    ~FaceRig() {
        tracker.Release();
        frame.Release();
    }
    // Uploads the picture and runs one frame; a new picture size restarts the
    // face AI, as the frame driver does.
    void Run(const Picture& picture, bool reset = false) {
        if (picture.width != width_ || picture.height != height_) {
            reset = true;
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

// An RGBA32F data texture (nearest, clamped) from width x height texels.
inline uint32_t MakeDataTexture(int width, int height, const std::vector<float>& texels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// A picture of one flat colour.
inline Picture FlatPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    Picture picture;
    picture.Resize(width, height);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        picture.rgba[i] = r;
        picture.rgba[i + 1] = g;
        picture.rgba[i + 2] = b;
        picture.rgba[i + 3] = 255;
    }
    return picture;
}

// Copies `part` into `picture` with its top-left corner at (x, y), clipped.
inline void Paste(Picture& picture, const Picture& part, int x, int y) {
    for (int j = 0; j < part.height; ++j) {
        if (y + j < 0 || y + j >= picture.height) continue;
        for (int i = 0; i < part.width; ++i) {
            if (x + i < 0 || x + i >= picture.width) continue;
            for (int c = 0; c < 4; ++c) picture.Row(y + j)[4 * (x + i) + c] = part.Row(j)[4 * i + c];
        }
    }
}

// A similarity transform of picture points: p' = s * Rot(angle) * (p - centre) + centre + shift.
struct Motion {
    float scale = 1.f, angle = 0.f, cx = 0.f, cy = 0.f, dx = 0.f, dy = 0.f;
    void Apply(float x, float y, float* ox, float* oy) const {
        const float c = std::cos(angle), s = std::sin(angle);
        const float u = x - cx, v = y - cy;
        *ox = scale * (c * u - s * v) + cx + dx;
        *oy = scale * (s * u + c * v) + cy + dy;
    }
};

// The source picture moved by `motion` into a width x height frame (outside:
// the edge repeated), plus Gaussian noise of `sigma` (0..255 units) from `seed`.
inline Picture Moved(const Picture& source, int width, int height, const Motion& motion, float sigma,
                     uint32_t seed) {
    Picture out;
    out.Resize(width, height);
    const float c = std::cos(-motion.angle), s = std::sin(-motion.angle);
    uint32_t state = seed * 2654435761u + 12345u;
    auto uniform = [&]() {
        state = state * 1664525u + 1013904223u;
        return ((state >> 8) + 0.5f) / 16777216.f;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float u = (x + 0.5f - motion.cx - motion.dx) / motion.scale;
            const float v = (y + 0.5f - motion.cy - motion.dy) / motion.scale;
            const float sx = c * u - s * v + motion.cx - 0.5f, sy = s * u + c * v + motion.cy - 0.5f;
            const int x0 = std::max(0, std::min(source.width - 2, int(std::floor(sx))));
            const int y0 = std::max(0, std::min(source.height - 2, int(std::floor(sy))));
            const float fx = std::max(0.f, std::min(1.f, sx - x0)), fy = std::max(0.f, std::min(1.f, sy - y0));
            float noise = 0.f;
            if (sigma > 0.f) {  // Box-Muller
                const float r = std::sqrt(-2.f * std::log(uniform())), t = 6.2831853f * uniform();
                noise = sigma * r * std::cos(t);
            }
            for (int ch = 0; ch < 3; ++ch) {
                const float a = source.Row(y0)[4 * x0 + ch] * (1 - fx) + source.Row(y0)[4 * x0 + 4 + ch] * fx;
                const float b = source.Row(y0 + 1)[4 * x0 + ch] * (1 - fx) + source.Row(y0 + 1)[4 * x0 + 4 + ch] * fx;
                const float value = a * (1 - fy) + b * fy + noise;
                out.Row(y)[4 * x + ch] = static_cast<uint8_t>(std::max(0.f, std::min(255.f, std::round(value))));
            }
            out.Row(y)[4 * x + 3] = 255;
        }
    }
    return out;
}

// Hand-placed on sample.jpg (512 x 512): outer eye corners, nose tip, chin.
struct Mark {
    int index;
    float x, y;
};
constexpr Mark kSampleMarks[4] = {{33, 194.f, 100.f}, {263, 256.f, 103.f}, {1, 224.f, 128.f}, {152, 226.f, 177.f}};

// The current face table and smoothed landmarks of a tracker.
struct FaceState {
    std::vector<float> face, lm;
    explicit FaceState(const FaceTracker& tracker)
        : face(ReadTextureRGBA(tracker.FaceTexture(), 14, 8)),
          lm(ReadTextureRGBA(tracker.LandmarkTexture(), 468, 8)) {}
    const float* Col(int slot, int column) const { return &face[(slot * 14 + column) * 4]; }
    bool Active(int slot) const { return Col(slot, 1)[0] > 0.5f; }
    float EndReason(int slot) const { return Active(slot) ? 0.f : Col(slot, 1)[3]; }
    const float* Lm(int slot, int i) const { return &lm[(slot * 468 + i) * 4]; }
    int ActiveCount() const {
        int n = 0;
        for (int b = 0; b < 8; ++b) n += Active(b) ? 1 : 0;
        return n;
    }
};
