/*
 * Decodes the test clip into memory and derives synthetic camera input from it. WebcamFeed yields
 * source frame numbers rather than pictures, so a test looks each one up in the list from
 * LoadFootage, and may pan, cover or blacken the picture before use. The picture functions return
 * new pictures and leave their input as it was.
 */
#include "tests/support/webcam_footage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/video_pipe.h"

namespace {
// Frames between new pictures, in turn: a mean of 2 at 25 fps, as a webcam
// that exposes longer in dim light delivers them.
constexpr int kDelivery[] = {2, 1, 3, 2, 2, 1, 2, 3, 1, 2, 3, 2};
}  // namespace

// Clears the list first, then reads until the limit or the end of the clip. A clip shorter than
// the limit still succeeds as long as it gave one frame.
bool LoadFootage(int limit, std::vector<Picture>* frames, std::string* error) {
    const std::string path = std::string(VELVORA_SOURCE_DIR) + "/tests/data/footage/cap13_edit2.mp4";
    VideoInfo info;
    VideoReader reader;
    frames->clear();
    if (!ProbeVideo(path, &info, error) || !reader.Open(path, info, error)) {
        *error += "; run tools/fetch_footage.sh to fetch the webcam clip";
        return false;
    }
    Picture frame;
    while (int(frames->size()) < limit) {
        // Negative means a decoding error, zero the end of the clip, and a positive value a frame.
        const int got = reader.Read(&frame, error);
        if (got < 0) return false;
        if (got == 0) break;
        frames->push_back(frame);
    }
    return !frames->empty();
}

// At speed 1 the feed starts 0 0 2 3 3 3 6, at speed 2 it starts 0 0 4 6 6 6 12. Sources reach up
// to (shown - 1) * speed, so the clip must have been loaded that far.
std::vector<int> WebcamFeed(int shown, int speed) {
    std::vector<int> feed;
    int next = 0, turn = 0, source = 0;
    for (int i = 0; i < shown; ++i) {
        if (i == next) {
            source = i * speed;
            next += kDelivery[turn++ % int(std::size(kDelivery))];
        }
        feed.push_back(source);
    }
    return feed;
}

bool NewPicture(const std::vector<int>& feed, size_t i) { return i == 0 || feed[i] != feed[i - 1]; }

Picture Panned(const Picture& picture, int dx) {
    Picture out;
    out.Resize(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            uint8_t* o = out.Row(y) + 4 * x;
            // With dx 3, columns 0 to 2 are grey and column 3 shows source column 0. A negative dx
            // moves the picture left.
            const int sx = x - dx;
            if (sx < 0 || sx >= picture.width) {
                o[0] = o[1] = o[2] = 118;
                o[3] = 255;
            } else {
                std::memcpy(o, picture.Row(y) + 4 * sx, 4);
            }
        }
    return out;
}

Picture WithOccluder(const Picture& picture, float cx, float cy, float rx, float ry) {
    Picture out = picture;
    const uint8_t skin[3] = {214, 160, 132};
    for (int y = std::max(0, int(cy - ry - 2)); y < std::min(picture.height, int(cy + ry + 2)); ++y)
        for (int x = std::max(0, int(cx - rx - 2)); x < std::min(picture.width, int(cx + rx + 2)); ++x) {
            const float u = (x + 0.5f - cx) / rx, v = (y + 0.5f - cy) / ry;
            // Soft over the last two pixels of the rim; darker towards it, as a
            // rounded hand is shaded.
            const float r = std::sqrt(u * u + v * v);
            // Cover falls from 1 to 0 at the rim. With radii 40 and 30 it is full up to r = 1 -
            // 2/30, which is two pixels along the shorter axis. Outside the ellipse it is 0, so
            // the pixel keeps its value.
            const float cover = std::clamp((1.f - r) * std::min(rx, ry) / 2.f, 0.f, 1.f);
            const float shade = 1.f - 0.25f * r * r;
            uint8_t* o = out.Row(y) + 4 * x;
            for (int c = 0; c < 3; ++c) o[c] = uint8_t(std::lround(o[c] + cover * (skin[c] * shade - o[c])));
        }
    return out;
}

Picture Black(const Picture& picture) {
    Picture out;
    out.Resize(picture.width, picture.height);
    // Only alpha is written, so black relies on Resize leaving the other bytes of a new picture at
    // zero.
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return out;
}
