/*
 * Makes face data without a tracker, first as landmarks in picture pixels and then as the float
 * textures the beauty passes read. FitFace solves for an affine map from six anchors, and MoveFace
 * and FaceTile work on its result. FaceTableTextures keeps the rows in memory: Set and Clear
 * change them there, NextFrame sends them to the GPU together with the rows of the frame before,
 * and Faces hands out the texture names. A change is therefore not visible to a draw until
 * NextFrame has run, and the texture calls need a current GL context.
 */
#include "tests/support/beauty_faces.h"

#include <algorithm>
#include <cmath>

#include "face/canonical_face.h"
#include "gpu/gl.h"

namespace {

// In the order of FaceAnchors::points, because FitFace pairs the two by index.
constexpr int kAnchorIds[6] = {33, 263, 1, 61, 291, 152};
// The lower lip moves down to open the mouth; the upper stays.
constexpr int kLowerLip[] = {14, 87, 178, 88, 95, 317, 402, 318, 324, 17, 84, 181, 91, 146, 314, 405, 321,
                             375, 15, 16, 85, 180, 90, 86, 179, 89, 96, 316, 403, 319, 325, 315, 404, 320, 307,
                             77, 200, 199, 175, 152, 18, 83, 313, 201, 421, 194, 418, 32, 262};

// Solves the 3 x 3 system m x = v by Cramer's rule.
void Solve3(const double m[3][3], const double v[3], double x[3]) {
    auto det = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    // The determinant must not be zero. In FitFace it would be zero if the anchor landmarks lay on
    // one line in the canonical x, y plane.
    const double d = det(m);
    for (int c = 0; c < 3; ++c) {
        // t is m with column c replaced by v; its determinant over d gives unknown c.
        double t[3][3];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) t[r][k] = k == c ? v[r] : m[r][k];
        x[c] = det(t) / d;
    }
}

// Allocates storage without filling it, so the contents are undefined until the first Upload.
// Nearest filtering returns table values unmixed, and it also makes the texture complete without
// mipmaps.
uint32_t FloatTexture(int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Replaces the whole table, so texels must hold width x height x 4 floats, row after row.
void Upload(uint32_t texture, int width, int height, const std::vector<float>& texels) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

// Each picture axis has three unknowns and six equations, so the fit averages out errors in the
// anchors and need not pass through them exactly. Both axes share the matrix m and differ in the
// right-hand side.
FaceLandmarks FitFace(const FaceAnchors& anchors) {
    const CanonicalFace& canon = CanonicalFace::Get();
    // Normal equations of p = A (x, y, 1) for each picture axis.
    double m[3][3] = {};
    double vx[3] = {}, vy[3] = {};
    for (int k = 0; k < 6; ++k) {
        const CanonVec3& c = canon.Point(kAnchorIds[k]);
        const double row[3] = {c.x, c.y, 1.0};
        for (int r = 0; r < 3; ++r) {
            for (int s = 0; s < 3; ++s) m[r][s] += row[r] * row[s];
            vx[r] += row[r] * anchors.points[k][0];
            vy[r] += row[r] * anchors.points[k][1];
        }
    }
    double ax[3], ay[3];
    Solve3(m, vx, ax);
    Solve3(m, vy, ay);
    // The root of the area scale gives one length scale for z. With ax = (10, 0) and ay = (0, -10)
    // the determinant is -100 and the scale 10; the absolute value is needed because a map that
    // flips one axis has a negative determinant.
    const double scale = std::sqrt(std::fabs(ax[0] * ay[1] - ax[1] * ay[0]));
    FaceLandmarks face;
    for (int i = 0; i < 468; ++i) {
        const CanonVec3& c = canon.Point(i);
        face.xyz[i] = {float(ax[0] * c.x + ax[1] * c.y + ax[2]), float(ay[0] * c.x + ay[1] * c.y + ay[2]),
                       float(scale * c.z)};
    }
    // The list includes the chin landmark 152, so an open mouth also puts the chin below its
    // anchor. A number listed twice would move twice as far.
    for (int i : kLowerLip) face.xyz[i][1] += anchors.mouthOpen;
    return face;
}

// The centre is the mean of all 468 landmarks. With the centre at x = 100, s = 2 and dx = 5, a
// point at 110 goes to 100 + 20 + 5 = 125. Depth is scaled but not shifted.
FaceLandmarks MoveFace(const FaceLandmarks& face, float dx, float dy, float s) {
    float cx = 0.f, cy = 0.f;
    for (const auto& p : face.xyz) {
        cx += p[0] / 468.f;
        cy += p[1] / 468.f;
    }
    FaceLandmarks moved = face;
    for (auto& p : moved.xyz) {
        p[0] = cx + (p[0] - cx) * s + dx;
        p[1] = cy + (p[1] - cy) * s + dy;
        p[2] *= s;
    }
    return moved;
}

void FaceTile(const FaceLandmarks& face, float tile[4]) {
    auto lm = [&](int i) { return face.xyz[i]; };
    const float ex = lm(263)[0] - lm(33)[0], ey = lm(263)[1] - lm(33)[1];
    const float eye = std::sqrt(ex * ex + ey * ey);
    const float hx = lm(152)[0] - lm(10)[0], hy = lm(152)[1] - lm(10)[1];
    tile[0] = lm(168)[0] + 0.55f * (lm(152)[0] - lm(168)[0]);
    tile[1] = lm(168)[1] + 0.55f * (lm(152)[1] - lm(168)[1]);
    // The eye distance sets a lower bound when the face looks short: with a height of 100 and eyes
    // 60 apart, 1.8 x 60 = 108 wins and the side is 270.
    tile[2] = 2.5f * std::max(std::sqrt(hx * hx + hy * hy), 1.8f * eye);
    tile[3] = std::atan2(ey, ex);
}

// Releasing first lets Create be called again without leaking textures. The NextFrame at the end
// gives the new textures defined contents.
bool FaceTableTextures::Create() {
    Release();
    textures_[0] = FloatTexture(14, 8);
    textures_[1] = FloatTexture(468, 8);
    textures_[2] = FloatTexture(14, 8);
    textures_[3] = FloatTexture(468, 8);
    NextFrame();
    return textures_[0] != 0 && textures_[3] != 0;
}

// Names are set to 0 after deletion, so a second call does nothing. The rows in memory stay as
// they are.
void FaceTableTextures::Release() {
    for (uint32_t& t : textures_) {
        if (t != 0) glDeleteTextures(1, &t);
        t = 0;
    }
}

// Fills one of the eight rows in memory; slot must be 0 to 7. The landmarks are written even for
// an inactive face, while its face row stays all zero.
void FaceTableTextures::Set(int slot, const FaceLandmarks& face, const FaceState& state) {
    // A row is 14 texels of 4 floats, so slot 2 starts at float 112.
    float* row = &face_[size_t(slot) * 14 * 4];
    std::fill(row, row + 14 * 4, 0.f);
    auto lm = [&](int i) { return face.xyz[i]; };
    const float ex = lm(263)[0] - lm(33)[0], ey = lm(263)[1] - lm(33)[1];
    const float eye = std::sqrt(ex * ex + ey * ey);
    float tile[4];
    FaceTile(face, tile);
    // A given tile replaces the computed one wherever it is used below, including the angle beside
    // the eye centre. The eye distance still comes from the landmarks.
    if (state.tile != nullptr) std::copy_n(state.tile, 4, tile);
    const float cx = tile[0], cy = tile[1], side = tile[2], angle = tile[3];
    const float columns[8][4] = {
        {cx, cy, side, angle},
        {state.active ? 1.f : 0.f, 1.f, state.age, state.isNew ? 1.f : 0.f},
        {cx, cy, side, angle},
        {0.5f * (lm(33)[0] + lm(263)[0]), 0.5f * (lm(33)[1] + lm(263)[1]), eye, angle},
        {state.speed, state.opacity, cx, cy},
        {state.repeat ? 1.f : 0.f, 0.f, 1.f, 0.f},
        {state.trust, 0.f, 1.f, state.trust},
        {0.f, 0.f, 0.f, 0.f},
    };
    // Copies 8 texels of 4 floats; the last 6 texels of the row keep the zeros from the fill
    // above.
    if (state.active) std::copy(&columns[0][0], &columns[0][0] + 32, row);
    float* lms = &landmarks_[size_t(slot) * 468 * 4];
    for (int i = 0; i < 468; ++i) {
        lms[4 * i + 0] = face.xyz[i][0];
        lms[4 * i + 1] = face.xyz[i][1];
        lms[4 * i + 2] = face.xyz[i][2];
        lms[4 * i + 3] = 1.f;
    }
}

// The previous frame's rows are not touched: after the next NextFrame they still hold the face,
// and one more call is needed until both copies are empty.
void FaceTableTextures::Clear(int slot) {
    std::fill_n(&face_[size_t(slot) * 14 * 4], 14 * 4, 0.f);
    std::fill_n(&landmarks_[size_t(slot) * 468 * 4], 468 * 4, 0.f);
}

// Uploads come before the copies, so the previous textures get the rows of the last call. After
// Set A, NextFrame, Set B, NextFrame, the current textures hold B and the previous ones A; copying
// first would put B in both.
void FaceTableTextures::NextFrame() {
    Upload(textures_[0], 14, 8, face_);
    Upload(textures_[1], 468, 8, landmarks_);
    Upload(textures_[2], 14, 8, facePrevious_);
    Upload(textures_[3], 468, 8, landmarksPrevious_);
    facePrevious_ = face_;
    landmarksPrevious_ = landmarks_;
}

// Passes texture names without ownership, so the result is of no use after Release or another
// Create.
BeautyFaces FaceTableTextures::Faces(int rows) const {
    BeautyFaces faces;
    faces.faceTable = textures_[0];
    faces.landmarks = textures_[1];
    faces.facePrevious = textures_[2];
    faces.landmarksPrevious = textures_[3];
    faces.rows = rows;
    return faces;
}

FaceAnchors AstronautAnchors() {
    // Read off the photo: outer eye corners, nose tip, mouth corners, chin.
    return FaceAnchors{{{192.5f, 101.5f}, {254.f, 101.f}, {222.5f, 127.f}, {204.f, 141.5f}, {244.5f, 140.f},
                        {221.5f, 178.f}},
                       7.f};
}
