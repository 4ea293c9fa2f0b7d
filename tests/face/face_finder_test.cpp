// The face finder: tile layout, suppression and selection on exact inputs,
// and detection on real photographs.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "face/detector_tiles.h"
#include "face/face_frame.h"
#include "face/face_pass.h"
#include "glsl_sources.h"
#include "gpu/screen_quad.h"
#include "tests/face/face_fixture.h"

TEST(DetectorTiles, CountsAndRoundsFollowThePictureShape) {
    struct Case {
        int w, h;
        bool small;
        int tiles, rounds8, rounds3;
    };
    const Case cases[] = {
        {1920, 1080, false, 1, 1, 1},  // only the letterboxed picture
        {1920, 1080, true, 32, 5, 16}, // + three 1080 squares along x + a 7 x 4 grid of 360 squares
        {1280, 720, true, 32, 5, 16},  // + two 720 squares + a 7 x 4 grid of 240 squares
        {960, 540, true, 4, 1, 2},     // squares of 180 would be too small: no grid
        {3840, 2160, true, 19, 3, 9},  // + 3 along x + a 5 x 3 grid of 1080 squares
        {1080, 1920, true, 32, 5, 16}, // portrait: along y, a 4 x 7 grid
        {1000, 900, true, 4, 1, 2},    // squarish: three 0.6 L squares, no grid below 240
        {1300, 1200, true, 46, 7, 23}, // squarish: + a 7 x 6 grid of 260 squares
        {2000, 1900, true, 24, 4, 12}, // squarish, s2 = 600: + a 5 x 4 grid
    };
    for (const Case& c : cases) {
        const int tiles = DetectorTileCount(c.w, c.h, c.small);
        EXPECT_EQ(tiles, c.tiles) << c.w << "x" << c.h;
        EXPECT_EQ(DetectorRounds(tiles, std::min(tiles, 8)), c.rounds8) << c.w << "x" << c.h;
        EXPECT_EQ(DetectorRounds(tiles, std::min(tiles, 3)), c.rounds3) << c.w << "x" << c.h;
    }
}

class FaceFinder : public GlTest {};

// Detector input texel (x, y) of the tracker's last tile pass.
static std::vector<float> DetectorInput(const FaceTracker& tracker) {
    const RenderTarget& in = const_cast<GpuNet&>(tracker.DetectorNet()).Input();
    return ReadTextureRGBA(in.Texture(), in.width, in.height);
}

static const float* InputAt(const std::vector<float>& input, int x, int y) { return &input[(y * 128 + x) * 4]; }

TEST_F(FaceFinder, TilesCoverTheWholePictureLongAxisAndGrid) {
    // 1920 x 1080 in three colour bands: the three zoomed tiles sit left, middle, right.
    Picture bands = FlatPicture(1920, 1080, 0, 0, 255);
    Paste(bands, FlatPicture(640, 1080, 255, 0, 0), 0, 0);
    Paste(bands, FlatPicture(640, 1080, 0, 255, 0), 640, 0);
    FaceRig rig;
    ASSERT_TRUE(rig.Start());
    rig.settings.smallFaces = 1;
    Paste(bands, FlatPicture(120, 120, 255, 255, 255), 120, 120);
    rig.Run(bands);
    ASSERT_EQ(rig.tracker.DetectorRows(), 8);
    std::vector<float> input = DetectorInput(rig.tracker);
    // Row 0: the whole picture letterboxed; above the picture it is black (-1).
    EXPECT_FLOAT_EQ(InputAt(input, 64, 5)[0], -1.f);
    EXPECT_NEAR(InputAt(input, 64, 64)[1], 1.f, 1e-3);
    const int channel[3] = {0, 1, 2};
    for (int row = 1; row <= 3; ++row) {
        const float* centre = InputAt(input, 64, 128 * row + 64);
        EXPECT_NEAR(centre[channel[row - 1]], 1.f, 1e-3) << "tile " << row;
        EXPECT_FLOAT_EQ(centre[3], 0.f);
    }
    // Rows 4..7 are the first squares of the 360-pixel grid, the first one in
    // the top-left corner (centre 180, 180) where the white patch is.
    const float* corner = InputAt(input, 64, 128 * 4 + 64);
    EXPECT_NEAR(corner[1], 1.f, 1e-3);
    EXPECT_NEAR(InputAt(input, 4, 128 * 4 + 64)[1], -1.f, 1e-3);  // x = 180 - 169: red band, no green

    // 3840 x 2160: eight rows; rows 4..7 are the first grid squares (side 1080)
    // starting at the top-left corner.
    Picture big = FlatPicture(3840, 2160, 128, 128, 128);
    Paste(big, FlatPicture(200, 200, 255, 0, 0), 440, 440);
    rig.Run(big);
    ASSERT_EQ(rig.tracker.DetectorRows(), 8);
    input = DetectorInput(rig.tracker);
    EXPECT_NEAR(InputAt(input, 64, 128 * 4 + 64)[0], 1.f, 1e-3);   // grid square at (540, 540)
    EXPECT_NEAR(InputAt(input, 64, 128 * 4 + 64)[1], -1.f, 1e-3);
    EXPECT_NEAR(InputAt(input, 64, 128 * 5 + 64)[0], 0.0039f, 0.01);  // (1230, 540): grey
}

// Runs the group and suppression passes over a hand-made decode table.
static std::vector<float> Suppress(const std::vector<float>& dec0, const std::vector<float>& dec1, int ncand,
                                   std::vector<float>* eyes) {
    ShaderProgram group, suppression;
    const ShaderSource vertex = ScreenQuadVertexSource();
    EXPECT_TRUE(group.Create(vertex, FacePicturePrelude() + ShaderSource({glsl::face_detector_group})));
    EXPECT_TRUE(
        suppression.Create(vertex, FacePicturePrelude() + ShaderSource({glsl::face_square_overlap, glsl::face_detector_suppression})));
    ScreenQuad quad;
    quad.Create();
    const uint32_t d0 = MakeDataTexture(896, 1, dec0), d1 = MakeDataTexture(896, 1, dec1);
    RenderTarget groups, candidates;
    groups.Create(28, 1, GL_RGBA32F, false, 1);
    candidates.Create(8, 1, GL_RGBA32F, false, 2);
    FaceFrame frame;
    frame.imgSize[0] = 640.f;
    frame.imgSize[1] = 480.f;
    {
        FacePass pass(group, {0, d0});
        pass.Picture(frame);
        pass.Int("Dec0", 1);
        pass.Draw(groups, 28, 1, quad);
    }
    {
        FacePass pass(suppression, {0, d0, d1, groups.Texture()});
        pass.Picture(frame);
        pass.Int("Dec0", 1);
        pass.Int("Dec1", 2);
        pass.Int("Group", 3);
        pass.Int("NB", 1);
        pass.Float("Thr", 0.5f);
        pass.Draw(candidates, ncand, 1, quad);
    }
    std::vector<float> sel = ReadTextureRGBA(candidates.Texture(0), 8, 1);
    *eyes = ReadTextureRGBA(candidates.Texture(1), 8, 1);
    glDeleteTextures(1, &d0);
    glDeleteTextures(1, &d1);
    groups.Release();
    candidates.Release();
    quad.Release();
    group.Release();
    suppression.Release();
    return sel;
}

TEST_F(FaceFinder, SuppressionKeepsHalfFacesAtTheEdgeAndBlendsOverlaps) {
    std::vector<float> dec0(896 * 4, 0.f), dec1(896 * 4, 0.f);
    auto set = [&](int a, float score, float x, float y, float size, float eye) {
        dec0[4 * a] = score;
        dec0[4 * a + 1] = x;
        dec0[4 * a + 2] = y;
        dec0[4 * a + 3] = size;
        dec1[4 * a] = eye;
    };
    set(3, 0.30f, 10.f, 100.f, 60.f, 1.f);     // crosses the left edge: needs only 0.28
    set(70, 0.27f, 630.f, 200.f, 60.f, 2.f);   // crosses the right edge, below 0.28
    set(40, 0.45f, 300.f, 300.f, 60.f, 3.f);   // inside: needs 0.5
    set(600, 0.9f, 500.f, 300.f, 80.f, 10.f);  // one face seen twice (overlap above 0.3)
    set(601, 0.6f, 510.f, 300.f, 80.f, 20.f);
    set(800, 0.35f, 505.f, 300.f, 80.f, 99.f);  // below 0.8 x threshold: not blended
    std::vector<float> eyes;
    std::vector<float> sel = Suppress(dec0, dec1, 4, &eyes);
    EXPECT_FLOAT_EQ(sel[0], 0.9f);
    EXPECT_NEAR(sel[1], (0.9f * 500.f + 0.6f * 510.f) / 1.5f, 1e-3);
    EXPECT_NEAR(eyes[0], (0.9f * 10.f + 0.6f * 20.f) / 1.5f, 1e-4);
    EXPECT_FLOAT_EQ(sel[4], 0.30f);
    EXPECT_FLOAT_EQ(sel[5], 10.f);
    EXPECT_FLOAT_EQ(sel[8], 0.f);  // nothing else passes
    EXPECT_FLOAT_EQ(sel[12], 0.f);
}

// Runs the selection pass over a hand-made previous face table and candidates.
static std::vector<float> Select(const std::vector<float>& facePrev, const std::vector<float>& sel0,
                                 const std::vector<float>& sel1, int maxFaces, int reset) {
    ShaderProgram selection;
    EXPECT_TRUE(selection.Create(ScreenQuadVertexSource(),
                                FacePicturePrelude() + ShaderSource({glsl::face_square_overlap, glsl::face_face_selection})));
    ScreenQuad quad;
    quad.Create();
    const uint32_t prev = MakeDataTexture(14, 8, facePrev);
    const uint32_t s0 = MakeDataTexture(8, 1, sel0), s1 = MakeDataTexture(8, 1, sel1);
    RenderTarget track;
    track.Create(2, 8, GL_RGBA32F, false, 1);
    FaceFrame frame;
    frame.imgSize[0] = 640.f;
    frame.imgSize[1] = 480.f;
    {
        FacePass pass(selection, {0, prev, s0, s1});
        pass.Picture(frame);
        pass.Int("FacePrev", 1);
        pass.Int("Sel0", 2);
        pass.Int("Sel1", 3);
        pass.Int("DetRan", 1);
        pass.Int("MaxFaces", maxFaces);
        pass.Int("NCand", 4);
        pass.Int("Reset", reset);
        pass.Float("Thr", 0.5f);
        pass.Draw(track, 2, 8, quad);
    }
    std::vector<float> out = ReadTextureRGBA(track.Texture(), 2, 8);
    glDeleteTextures(1, &prev);
    glDeleteTextures(1, &s0);
    glDeleteTextures(1, &s1);
    track.Release();
    quad.Release();
    selection.Release();
    return out;
}

TEST_F(FaceFinder, SelectionKeepsTrackedFacesAndFillsFreeSlotsUpToTheLimit) {
    std::vector<float> prev(14 * 8 * 4, 0.f);
    auto slot = [&](int b, float x, float y, float side, bool weak, float age) {
        float* row = &prev[b * 14 * 4];
        row[0] = x, row[1] = y, row[2] = side;           // column 0: crop
        row[4] = 1.f, row[5] = 0.9f, row[6] = age;        // column 1: on, presence, age
        row[5 * 4 + 3] = weak ? 2.f : 0.f;                // column 5: weak count
    };
    slot(0, 100.f, 100.f, 150.f, true, 7.f);
    slot(1, 400.f, 100.f, 150.f, false, 9.f);
    std::vector<float> sel0(8 * 4, 0.f), sel1(8 * 4, 0.f);
    auto cand = [&](int k, float x, float y, float size) {
        sel0[4 * k] = 0.9f, sel0[4 * k + 1] = x, sel0[4 * k + 2] = y, sel0[4 * k + 3] = size;
        sel1[4 * k] = x - 20.f, sel1[4 * k + 1] = y, sel1[4 * k + 2] = x + 20.f, sel1[4 * k + 3] = y + 20.f;
    };
    cand(0, 115.f, 100.f, 100.f);  // the weak face 0, found again a little to the right
    cand(1, 405.f, 100.f, 100.f);  // face 1
    cand(2, 300.f, 300.f, 100.f);  // a new face
    cand(3, 550.f, 350.f, 100.f);  // another new face: beyond the limit of 3

    std::vector<float> track = Select(prev, sel0, sel1, 3, 0);
    auto at = [&](int b, int t, int c) { return track[(b * 2 + t) * 4 + c]; };
    EXPECT_FLOAT_EQ(at(0, 0, 0), 115.f);  // the weak face jumps to its detection
    EXPECT_FLOAT_EQ(at(0, 0, 2), 150.f);
    EXPECT_NEAR(at(0, 0, 3), std::atan2(20.f, 40.f), 1e-5);
    EXPECT_FLOAT_EQ(at(0, 1, 2), 7.f);    // keeps its age
    EXPECT_FLOAT_EQ(at(1, 0, 0), 400.f);  // a tracked face keeps its crop
    EXPECT_FLOAT_EQ(at(1, 1, 1), 0.f);
    EXPECT_FLOAT_EQ(at(2, 0, 0), 300.f);  // new face in the lowest free slot
    EXPECT_FLOAT_EQ(at(2, 1, 0), 1.f);
    EXPECT_FLOAT_EQ(at(2, 1, 1), 1.f);
    EXPECT_FLOAT_EQ(at(2, 1, 2), 0.f);
    for (int b = 3; b < 8; ++b) EXPECT_FLOAT_EQ(at(b, 1, 0), 0.f) << b;

    // On a reset every slot is free: candidates fill slots 0, 1, 2 in order.
    track = Select(prev, sel0, sel1, 3, 1);
    EXPECT_FLOAT_EQ(at(0, 0, 0), 115.f);
    EXPECT_FLOAT_EQ(at(1, 0, 0), 405.f);
    EXPECT_FLOAT_EQ(at(2, 0, 0), 300.f);
    for (int b = 0; b < 3; ++b) EXPECT_FLOAT_EQ(at(b, 1, 1), 1.f) << b;
    EXPECT_FLOAT_EQ(at(3, 1, 0), 0.f);
}

// Candidates of a whole face (a face cut by the picture edge may pass from 0.28).
static int CandidateCount(const FaceTracker& tracker) {
    std::vector<float> sel = ReadTextureRGBA(tracker.CandidatesTexture(0), 8, 1);
    int count = 0;
    for (int k = 0; k < 8; ++k) count += sel[4 * k] > 0.5f ? 1 : 0;
    return count;
}

TEST_F(FaceFinder, FindsTheFacesOfRealPhotographs) {
    struct Case {
        const char* name;
        bool small;
        int faces;
    };
    const Case cases[] = {
        {"sample.jpg", false, 1},
        {"face_turned_cameraman.png", false, 1},
        {"coffee.png", false, 0},
        {"group_four_1280x720.png", true, 4},
    };
    for (const Case& c : cases) {
        FaceRig rig;
        ASSERT_TRUE(rig.Start());
        rig.settings.smallFaces = c.small ? 1 : 0;
        rig.settings.maxFaces = 8;
        rig.Run(LoadTestPicture(c.name));
        EXPECT_EQ(CandidateCount(rig.tracker), c.faces) << c.name;
    }
}

TEST_F(FaceFinder, FindsASmallFaceIn4KOnlyWithSmallFaceSize) {
    Picture big = FlatPicture(3840, 2160, 90, 100, 110);
    Paste(big, Resampled(LoadTestPicture("sample.jpg"), 1380, 1380), 2100, 500);  // face about 300 pixels wide
    for (bool small : {false, true}) {
        FaceRig rig;
        ASSERT_TRUE(rig.Start());
        rig.settings.smallFaces = small ? 1 : 0;
        rig.Run(big);
        EXPECT_EQ(CandidateCount(rig.tracker), small ? 1 : 0) << "small " << small;
    }
}

// The picture with fresh sensor-like noise (up to 3 levels), so that the
// tracker sees a live camera rather than a still picture it stops searching.
static Picture WithCameraNoise(const Picture& picture, uint32_t seed) {
    Picture noisy = picture;
    uint32_t state = seed * 2654435761u + 1u;
    for (size_t i = 0; i < noisy.rgba.size(); ++i) {
        if (i % 4 == 3) continue;
        state = state * 1664525u + 1013904223u;
        const int value = noisy.rgba[i] + static_cast<int>(state >> 29) - 3;
        noisy.rgba[i] = static_cast<uint8_t>(std::clamp(value, 0, 255));
    }
    return noisy;
}

// Frames of the tracker until it tracks `faces` faces, or -1 within `limit`.
static int FramesUntilTracked(FaceRig& rig, const Picture& picture, int faces, int limit) {
    for (int frame = 0; frame < limit; ++frame) {
        rig.Run(WithCameraNoise(picture, frame));
        if (rig.tracker.FaceCount() >= faces) return frame;
    }
    return -1;
}

TEST_F(FaceFinder, FindsSmallFacesInHDOnlyWithSmallFaceSize) {
    // One face about 50 pixels wide (eye distance 25), and a group of four faces of 60 to 75
    // pixels, on 1920 x 1080 backgrounds.
    Picture single = Resampled(LoadTestPicture("coffee.png"), 1920, 1080);
    Paste(single, Resampled(LoadTestPicture("sample.jpg"), 230, 230), 1500, 700);
    Picture group = FlatPicture(1920, 1080, 70, 80, 90);
    Paste(group, Resampled(LoadTestPicture("group_four_1280x720.png"), 704, 396), 300, 520);
    struct Case {
        const char* name;
        const Picture* picture;
        int faces;
    };
    const Case cases[] = {{"single", &single, 1}, {"group", &group, 4}};
    for (const Case& c : cases) {
        for (bool small : {true, false}) {
            FaceRig rig;
            ASSERT_TRUE(rig.Start());
            rig.settings.smallFaces = small ? 1 : 0;
            rig.settings.maxFaces = 8;
            const int frames = FramesUntilTracked(rig, *c.picture, c.faces, small ? 60 : 30);
            if (small) {
                EXPECT_GE(frames, 0) << c.name << ": found " << rig.tracker.FaceCount();
                std::printf("%s: %d faces tracked after %d frames\n", c.name, c.faces, frames);
            } else {
                EXPECT_EQ(rig.tracker.FaceCount(), 0) << c.name << " with Large";
            }
        }
    }
}

TEST_F(FaceFinder, TracksNoFaceOnBackgroundDetailWithSmallFaceSize) {
    // Wood grain, a cup and flat areas, zoomed up to HD: the finest grid
    // squares see them at the size of small faces.
    const Picture coffee = Resampled(LoadTestPicture("coffee.png"), 1920, 1080);
    FaceRig rig;
    ASSERT_TRUE(rig.Start());
    rig.settings.smallFaces = 1;
    rig.settings.maxFaces = 8;
    for (int frame = 0; frame < 120; ++frame) {
        rig.Run(WithCameraNoise(coffee, frame));
        ASSERT_EQ(rig.tracker.FaceCount(), 0) << "frame " << frame;
    }
}

TEST_F(FaceFinder, MeshPutsLandmarksWhereAPersonWould) {
    FaceRig rig;
    ASSERT_TRUE(rig.Start());
    rig.Run(LoadTestPicture("sample.jpg"));
    std::vector<Point3> lm = RawLandmarks(rig.tracker, 0);
    // Hand-placed on the photograph: outer eye corners, nose tip, chin.
    const struct {
        int index;
        float x, y;
    } marks[] = {{33, 194.f, 100.f}, {263, 256.f, 103.f}, {1, 224.f, 128.f}, {152, 226.f, 177.f}};
    const float eye = std::hypot(lm[263].x - lm[33].x, lm[263].y - lm[33].y);
    EXPECT_NEAR(eye, 62.f, 6.f);
    for (const auto& m : marks) {
        EXPECT_LT(std::hypot(lm[m.index].x - m.x, lm[m.index].y - m.y), 0.1f * eye) << "landmark " << m.index;
    }
}
