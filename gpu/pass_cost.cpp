/*
 * Tallies passes, fragments and bytes written by reading the GL state at each pass boundary. A
 * pass has no end call of its own: PassCostMark opens a record, and the next mark, a copy, a read
 * or turning the tally off closes it through ClosePass. The file-level variables hold that one
 * open record and the running sums, so the framebuffer and viewport must be set before a mark.
 */
#include "gpu/pass_cost.h"

#include <initializer_list>

#include "gpu/gl.h"

namespace {

bool on = false;
bool invocations = false;
GLuint query = 0;
// True while a pass record is open, even when fragments come from the viewport area and no GL
// query runs.
bool queryOpen = false;
int64_t openBytesPerTexel = 0;
int64_t openArea = 0;
PassCostTally tally;

// Bytes per texel over the colour attachments of the bound draw framebuffer;
// the window-system framebuffer counts as 8-bit RGBA.
int64_t DrawBytesPerTexel() {
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0) return 4;
    int64_t bytes = 0;
    // Channel sizes are in bits and are summed per attachment: GL_RGBA16F gives 4 x 16 = 64 bits,
    // or 8 bytes, so two such attachments make 16 bytes per texel.
    for (GLenum attachment = GL_COLOR_ATTACHMENT0; attachment < GL_COLOR_ATTACHMENT0 + 8; ++attachment) {
        GLint type = GL_NONE;
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type == GL_NONE) continue;
        GLint bits = 0;
        for (GLenum channel : {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                               GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE}) {
            GLint size = 0;
            glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, channel, &size);
            bits += size;
        }
        bytes += bits / 8;
    }
    glGetError();  // attachments past the context's limit raise GL_INVALID_ENUM
    return bytes;
}

void ClosePass() {
    if (!queryOpen) return;
    queryOpen = false;
    // The viewport area stands unless the query replaces it: 1920 x 1080 at 8 bytes per texel adds
    // 2073600 fragments and 16588800 bytes.
    int64_t fragments = openArea;
    if (invocations) {
        glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS);
        GLuint64 count = 0;
        // Asking for GL_QUERY_RESULT waits until the GPU has finished the pass.
        glGetQueryObjectui64v(query, GL_QUERY_RESULT, &count);
        fragments = static_cast<int64_t>(count);
    }
    tally.fragments += fragments;
    tally.bytes += fragments * openBytesPerTexel;
}

}  // namespace

void PassCostEnable(bool enable) {
    if (enable == on) return;
    if (!enable) {
        // Ends the running query before its name is deleted. The tally itself stays, so
        // PassCostRead still answers the final figures.
        ClosePass();
        if (query != 0) glDeleteQueries(1, &query);
        query = 0;
        on = false;
        return;
    }
    tally = PassCostTally();
    // A context without the statistics query answers GL_INVALID_ENUM here.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint bits = 0;
    glGetQueryiv(GL_FRAGMENT_SHADER_INVOCATIONS, GL_QUERY_COUNTER_BITS, &bits);
    invocations = glGetError() == GL_NO_ERROR && bits > 0;
    if (invocations) glGenQueries(1, &query);
    on = true;
}

bool PassCostOn() { return on; }

bool PassCostCountsInvocations() { return invocations; }

void PassCostMark() {
    if (!on) return;
    // Must run before the open values are overwritten, since it charges them to the previous pass,
    // and before glBeginQuery, which fails while a query on the same target is active.
    ClosePass();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    tally.passes += 1;
    openArea = int64_t(viewport[2]) * viewport[3];
    openBytesPerTexel = DrawBytesPerTexel();
    if (invocations) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS, query);
    queryOpen = true;
}

void PassCostCopy(int32_t width, int32_t height) {
    if (!on) return;
    // No record is opened afterwards, so draws that follow a copy are counted only from the next
    // mark.
    ClosePass();
    tally.passes += 1;
    tally.bytes += int64_t(width) * height * DrawBytesPerTexel();
}

namespace {
// Texels a clear of the bound draw framebuffer writes: the scissor box when
// the scissor test is on, else the whole first colour attachment.
int64_t ClearedTexels() {
    GLint box[4] = {0, 0, 0, 0};
    if (glIsEnabled(GL_SCISSOR_TEST)) {
        glGetIntegerv(GL_SCISSOR_BOX, box);
    } else {
        GLint texture = 0, bound = 0;
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &texture);
        // Level sizes are read through the texture binding of the active unit, so the caller's
        // texture is borrowed for the query and then put back.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &box[2]);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &box[3]);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }
    return int64_t(box[2]) * box[3];
}
}  // namespace

void PassCostClear(int32_t depthBytes) {
    if (!on) return;
    tally.clears += 1;
    // 100 x 100 texels with 16 colour bytes and 4 depth bytes add 10000 x 20 = 200000.
    tally.clearBytes += ClearedTexels() * (DrawBytesPerTexel() + depthBytes);
}

void PassCostClearDepth(int32_t depthBytes) {
    if (!on) return;
    tally.clearBytes += ClearedTexels() * depthBytes;
}

PassCostTally PassCostRead() {
    // Later draws go uncounted until another PassCostMark opens a record.
    ClosePass();
    return tally;
}
