// The face-shape field as the warp draw evaluates it: the real shader piece on
// the GPU, at chosen points of the canonical face, with the uniforms the warp
// draw sets from the parameter values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "beauty/face_warp.h"
#include "beauty/shader_sources.h"
#include "beauty/shape_settings.h"
#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/render_target.h"
#include "gpu/screen_quad.h"
#include "gpu/shader_program.h"
#include "plugin/param_table.h"
#include "plugin/settings_derivation.h"
#include "tests/support/gl_test.h"

namespace {

const char* kProbe = R"(
uniform vec2 At;
out vec4 o;
void main() { o = vec4(Disp(At), 0.0, 0.0); }
)";

// Places of the canonical face in eye distances from the eye centre.
constexpr float kEyeX = 0.354391f, kEyeY = 0.00442772f;  // eye centres at (-+kEyeX, kEyeY)
constexpr float kMouthY = 0.779648f;
constexpr float kCornerX = 0.276236f, kCornerY = 0.787993f;
constexpr float kChinY = 1.357f;

struct Move {
    float dx, dy;
};

class WarpFieldTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(program_.Create(ScreenQuadVertexSource(), SlotPreludeSource() + glsl::beauty_warp_field + kProbe));
        ASSERT_TRUE(quad_.Create());
        ASSERT_TRUE(target_.Create(1, 1, GL_RGBA32F, false, 1));
        for (uint32_t i = 0; i < kParamCount; ++i) values_[i] = 0.f;
    }
    void TearDown() override {
        program_.Release();
        quad_.Release();
        target_.Release();
        GlTest::TearDown();
    }

    // The field at q with one parameter at a value, all other shape controls 0.
    Move Field(ParamIndex control, float value, float qx, float qy) {
        values_[control] = value;
        const ShapeSettings shape = DeriveShapeSettings(values_);
        values_[control] = 0.f;
        {
            const Pass pass(program_, std::initializer_list<uint32_t>{});
            SetWarpFieldUniforms(pass, shape);
            pass.Vec2("At", qx, qy);
            glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
            glViewport(0, 0, 1, 1);
            quad_.Draw();
        }
        const std::vector<float> d = ReadTextureRGBA(target_.textures[0], 1, 1);
        return {d[0], d[1]};
    }

    ShaderProgram program_;
    ScreenQuad quad_;
    RenderTarget target_;
    float values_[kParamCount];
};

}  // namespace

TEST_F(WarpFieldTest, EyeEnlargingMovesOutwardsWithinItsEllipseOnly) {
    // 0.1 eye distances beside either eye centre, outwards: about 0.029 further out.
    const Move right = Field(kEyeEnlarging, 100.f, -kEyeX - 0.1f, kEyeY);
    const Move left = Field(kEyeEnlarging, 100.f, kEyeX + 0.1f, kEyeY);
    EXPECT_NEAR(right.dx, -0.029f, 0.001f);
    EXPECT_NEAR(left.dx, 0.029f, 0.001f);
    EXPECT_NEAR(right.dy, 0.f, 1e-5f);
    // Nothing beyond 0.36 eye distances across or 0.28 up and down; just inside, something.
    for (const Move& m : {Field(kEyeEnlarging, 100.f, -kEyeX - 0.361f, kEyeY), Field(kEyeEnlarging, 100.f, -kEyeX, kEyeY + 0.281f),
                          Field(kEyeEnlarging, 100.f, -kEyeX, kEyeY - 0.281f), Field(kEyeEnlarging, 100.f, kEyeX + 0.361f, kEyeY)})
        EXPECT_EQ(std::hypot(m.dx, m.dy), 0.f);
    EXPECT_GT(std::fabs(Field(kEyeEnlarging, 100.f, -kEyeX - 0.34f, kEyeY).dx), 1e-5f);
    // Half the control, half the move.
    EXPECT_NEAR(Field(kEyeEnlarging, 50.f, kEyeX + 0.1f, kEyeY).dx, 0.5f * left.dx, 1e-5f);
}

// Every control at its extreme moves its part of the face the way its name
// says, mirrored on the other half of the face; the signed ones move exactly
// the other way at their other extreme.
TEST_F(WarpFieldTest, EveryControlMovesItsPartTheWayItsNameSays) {
    struct Case {
        const char* what;
        ParamIndex control;
        float value;
        float qx, qy;  // a point on the face's left half (x > 0)
        int sx, sy;    // expected direction: -1, 0 (no move) or +1
    };
    const Case cases[] = {
        {"cheek inwards", kCheekThinning, 100, 0.7f, 0.8f, -1, 0},
        {"eye taller", kEyeCircle, 100, kEyeX, kEyeY + 0.1f, 0, 1},
        {"chin down", kChin, 50, 0.f, kChinY, 0, 1},
        {"forehead top up", kForehead, 50, 0.f, -0.63f, 0, -1},
        {"nose wing inwards", kNose, 100, 0.2f, 0.43f, -1, 0},
        {"mouth corner outwards", kMouth, 50, kCornerX, kMouthY, 1, 0},
        {"lower lip down", kLipThick, 50, 0.f, kMouthY + 0.08f, 0, 1},
        {"lower jaw inwards", kCheekV, 100, 0.6f, 1.1f, -1, 0},
        {"face side inwards", kCheekNarrow, 100, 0.8f, 0.5f, -1, 0},
        {"chin up", kCheekShort, 100, 0.f, kChinY, 0, -1},
        {"face side towards the centre", kCheekSmall, 100, 0.8f, 0.42f, -1, 0},
        {"cheekbone inwards", kCheekbones, 100, 0.72f, 0.32f, -1, 0},
        {"mouth down", kPhiltrum, 50, 0.f, kMouthY, 0, 1},
        {"mouth corner up and out", kSmile, 100, kCornerX, kCornerY, 1, -1},
        {"jaw corner inwards", kJaw, 100, 0.7f, 0.97f, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Move m = Field(c.control, c.value, c.qx, c.qy);
        for (auto [d, s] : {std::pair<float, int>{m.dx, c.sx}, {m.dy, c.sy}}) {
            if (s == 0) EXPECT_NEAR(d, 0.f, 1e-4f);
            else EXPECT_GT(d * float(s), 0.01f);
        }
        if (c.qx != 0.f) {
            const Move mirrored = Field(c.control, c.value, -c.qx, c.qy);
            EXPECT_NEAR(mirrored.dx, -m.dx, 1e-5f);
            EXPECT_NEAR(mirrored.dy, m.dy, 1e-5f);
        }
        if (kParamTable[c.control].minimum < 0.f) {
            const Move back = Field(c.control, -c.value, c.qx, c.qy);
            EXPECT_NEAR(back.dx, -m.dx, 1e-6f);
            EXPECT_NEAR(back.dy, -m.dy, 1e-6f);
        }
    }
}

TEST(ShapeSettings, WarpIsOnWhenAnyControlIsBeyondAHundredthOfAUnit) {
    float values[kParamCount] = {};
    EXPECT_EQ(DeriveShapeSettings(values).useWarp, 0);
    for (int32_t k = 0; k < kShapeControls; ++k) {
        const uint32_t i = kShapeParams[k];
        for (float v : {0.005f, -0.01f, 0.02f, -0.5f}) {
            values[i] = v;
            const ShapeSettings shape = DeriveShapeSettings(values);
            EXPECT_EQ(shape.useWarp, std::fabs(v) > 0.01f ? 1 : 0) << kParamTable[i].name << " " << v;
            EXPECT_FLOAT_EQ(shape.s[k], v / 100.f);
        }
        values[i] = 0.f;
    }
}
