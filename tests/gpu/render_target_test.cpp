// Render targets: made from nothing, copied texel for texel, refused when shapes differ.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/gl.h"
#include "gpu/pass_counter.h"
#include "gpu/render_target.h"
#include "tests/support/gl_test.h"

namespace {

using RenderTargetTest = GlTest;

// Gives every channel of every texel its own value, so a shifted row or swapped channel shows up
// in a comparison. Quarter steps are exact in floating point. A 7 x 5 target has 140 floats, so
// base 1 runs up to 1 + 139 * 0.25 = 35.75 and stays clear of an attachment filled from 100.
void Fill(const RenderTarget& target, int attachment, float base) {
    std::vector<float> pixels(static_cast<size_t>(target.width) * target.height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = base + float(i) * 0.25f;
    glBindTexture(GL_TEXTURE_2D, target.textures[attachment]);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, target.width, target.height, GL_RGBA, GL_FLOAT, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

// A failed Create does not fall back on what the target held before: the old texture is deleted
// and the fields are reset.
TEST_F(RenderTargetTest, ZeroSizeFailsAndLeavesTheTargetEmpty) {
    RenderTarget target;
    ASSERT_TRUE(target.Create(8, 8, GL_RGBA32F, false, 1));
    // Kept aside because the failed Create sets the field to 0, and the name is needed to ask GL
    // whether the texture is really gone.
    const uint32_t oldTexture = target.textures[0];
    EXPECT_FALSE(target.Create(0, 8, GL_RGBA32F, false, 1));
    EXPECT_FALSE(target.Exists());
    EXPECT_EQ(target.width, 0);
    EXPECT_EQ(target.textures[0], 0u);
    EXPECT_FALSE(glIsTexture(oldTexture));
    EXPECT_FALSE(target.Create(8, -1, GL_RGBA32F, false, 1));
    // The target is already empty here, so both calls check that releasing nothing does no harm.
    target.Release();
    target.Release();
}

// GL leaves newly allocated storage undefined, so the zeros have to come from Create itself, in
// each attachment and not just the first.
TEST_F(RenderTargetTest, FreshTargetsReadZeroInEveryAttachment) {
    RenderTarget target;
    ASSERT_TRUE(target.Create(5, 3, GL_RGBA32F, false, 4));
    for (int i = 0; i < 4; ++i) {
        for (float v : ReadTextureRGBA(target.textures[i], 5, 3)) ASSERT_EQ(v, 0.f);
    }
    target.Release();
}

TEST_F(RenderTargetTest, CopyIsExactUnderAHostScissorAndRefusesOtherShapes) {
    RenderTarget a, b, other;
    ASSERT_TRUE(a.Create(7, 5, GL_RGBA32F, true, 2));
    ASSERT_TRUE(b.Create(7, 5, GL_RGBA32F, true, 2));
    // Same size and format as a, but one attachment instead of two, which is enough for CopyTo to
    // refuse it.
    ASSERT_TRUE(other.Create(7, 5, GL_RGBA32F, true, 1));
    Fill(a, 0, 1.f);
    Fill(a, 1, 100.f);
    glEnable(GL_SCISSOR_TEST);
    // Clears, draws and framebuffer blits all obey the scissor box. If the copy ran under this
    // one, only a single texel of b would change.
    glScissor(0, 0, 1, 1);
    const int32_t before = PassCounter;
    EXPECT_FALSE(a.CopyTo(other));
    // A refusal comes before any work: no pass is counted, and the texels of other still read zero
    // further down.
    EXPECT_EQ(PassCounter, before);
    ASSERT_TRUE(a.CopyTo(b));
    // One pass for each of the two attachments.
    EXPECT_EQ(PassCounter, before + 2);
    // The copy has to get round the scissor and still hand it back switched on.
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    glDisable(GL_SCISSOR_TEST);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ReadTextureRGBA(a.textures[i], 7, 5), ReadTextureRGBA(b.textures[i], 7, 5));
    for (float v : ReadTextureRGBA(other.textures[0], 7, 5)) ASSERT_EQ(v, 0.f);
    RenderTarget empty;
    EXPECT_FALSE(empty.CopyTo(a));
    a.Release();
    b.Release();
    other.Release();
}

TEST_F(RenderTargetTest, CreateAndCopyLeaveTheBindingsAsTheyWere) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    RenderTarget helper;
    ASSERT_TRUE(helper.Create(2, 2, GL_RGBA16F, false, 1));
    // A binding other than 0 is needed here: code that simply ended by binding 0 would otherwise
    // pass unnoticed.
    glBindFramebuffer(GL_FRAMEBUFFER, helper.framebuffer);
    RenderTarget a, b;
    ASSERT_TRUE(a.Create(4, 4, GL_RGBA32F, false, 1));
    ASSERT_TRUE(b.Create(4, 4, GL_RGBA32F, false, 1));
    ASSERT_TRUE(a.CopyTo(b));
    // GL_FRAMEBUFFER set both bindings at once, but a copy can change them separately, so each is
    // read on its own.
    GLint draw = 0, read = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    EXPECT_EQ(GLuint(draw), helper.framebuffer);
    EXPECT_EQ(GLuint(read), helper.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    a.Release();
    b.Release();
    helper.Release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTargetTest, UnbindTextureUnitsEndsOnUnitZero) {
    RenderTarget target;
    ASSERT_TRUE(target.Create(2, 2, GL_RGBA32F, false, 1));
    for (int unit = 0; unit < 3; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, target.textures[0]);
    }
    // The loop leaves unit 2 active, so ending on unit 0 is the work of this call.
    UnbindTextureUnits(3);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    for (int unit = 0; unit < 3; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0);
    }
    glActiveTexture(GL_TEXTURE3);
    // With no units to empty, the call must still move the active unit from 3 to 0.
    UnbindTextureUnits(0);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    target.Release();
}

}  // namespace

// Two targets of a pair sharing one attachment: a clear through either
// reaches the shared texture, each keeps its other attachment, and only the
// owner deletes the shared texture, also after a move.
TEST_F(RenderTargetTest, ASharedAttachmentIsDrawnThroughEitherAndDeletedByItsOwner) {
    RenderTarget owner, sharing;
    ASSERT_TRUE(owner.Create(4, 2, GL_RGBA16F, true, 2));
    // Attachment 1 is borrowed from owner, while attachment 0 gets a texture of its own. Size and
    // attachment count follow the owner.
    ASSERT_TRUE(sharing.CreateSharing(owner, 1, GL_RGBA16F, true));
    EXPECT_EQ(sharing.textures[1], owner.textures[1]);
    EXPECT_NE(sharing.textures[0], owner.textures[0]);
    EXPECT_EQ(sharing.count, 2);
    Fill(owner, 0, 1.f);
    Fill(owner, 1, 2.f);
    sharing.Clear();
    for (float v : ReadTextureRGBA(owner.textures[1], 4, 2)) ASSERT_EQ(v, 0.f);
    // The first float was filled with 1, so anything but 0 shows that the clear stayed out of the
    // attachment that is not shared.
    EXPECT_NE(ReadTextureRGBA(owner.textures[0], 4, 2)[0], 0.f);
    const uint32_t shared = owner.textures[1], own = sharing.textures[0];
    // The knowledge of which texture is borrowed must travel with the move. If it were lost,
    // releasing moved would delete the texture that owner still uses.
    RenderTarget moved(std::move(sharing));
    moved.Release();
    EXPECT_FALSE(glIsTexture(own));
    EXPECT_TRUE(glIsTexture(shared));
    // moved was released above and has nothing to share. The moved-from target is used again here,
    // so it must still be fit for a call.
    EXPECT_FALSE(sharing.CreateSharing(moved, 0, GL_RGBA16F, true)) << "an empty owner";
    owner.Release();
    EXPECT_FALSE(glIsTexture(shared));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
