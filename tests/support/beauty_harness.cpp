/*
 * Draws single frames of the beauty rendering into its own target and reads them back as pictures.
 * Create must succeed first; then a test changes parameters and face rows through the accessors
 * and calls RunFrame, which takes both as they stand. The renderer lives on from frame to frame,
 * so the order of the frames matters unless a restart is asked for.
 */
#include "tests/support/beauty_harness.h"

#include "glsl_sources.h"
#include "gpu/gl.h"
#include "plugin/settings_derivation.h"

bool BeautyHarness::Create(const FloatImage& picture, int slots) {
    for (uint32_t i = 0; i < kParamCount; ++i) params_[i] = kParamTable[i].defaultValue;
    slots_ = slots;
    width_ = picture.width;
    height_ = picture.height;
    host_ = UploadImage(picture);
    // The chain stops at the first step that fails, leaving the later ones undone.
    return host_ != 0 && renderer_.CreatePrograms(glsl::plugin_twin_guard) && renderer_.AcquireMasks() &&
           renderer_.CreateMesh() && output_.Create(glsl::plugin_twin_guard) && quad_.Create() &&
           destination_.Create(width_, height_, GL_RGBA8, false, 1) && faces_.Create();
}

// Runs in the reverse order of Create; the renderer's targets, which RunFrame makes, go before its
// mesh, masks and programs.
void BeautyHarness::Release() {
    faces_.Release();
    destination_.Release();
    quad_.Release();
    output_.Release();
    renderer_.ReleaseTargets();
    renderer_.ReleaseMesh();
    renderer_.ReleaseMasks();
    renderer_.ReleasePrograms();
    if (host_ != 0) glDeleteTextures(1, &host_);
    host_ = 0;
}

// The stored width and height are kept, so a picture of another size would not match the target
// and viewports. Parameters and renderer state carry over.
void BeautyHarness::SetPicture(const FloatImage& picture) {
    if (host_ != 0) glDeleteTextures(1, &host_);
    host_ = UploadImage(picture);
}

FloatImage BeautyHarness::RunFrame(int rows, bool restart, float fps) {
    // Sends the rows to the GPU, so Set and Clear for this frame must come before RunFrame.
    faces_.NextFrame();
    // An empty picture tells the caller that the targets could not be made.
    if (!renderer_.MakeTargets(slots_)) return FloatImage{};
    if (restart) renderer_.Restart();
    renderer_.HoldCounterWithoutModel();

    BeautyFrame frame;
    frame.host = host_;
    frame.imgSize[0] = float(width_);
    frame.imgSize[1] = float(height_);
    frame.fps = fps;
    frame.faces = faces_.Faces(rows);
    // More rows than slots may be reported: 6 rows with 4 slots draw 4 faces.
    frame.facesToDraw = std::min(rows, renderer_.Slots());
    frame.settings = DeriveBeautySettings(params_.data());
    if (useShape_) frame.shape = DeriveShapeSettings(params_.data());

    if (frame.facesToDraw > 0) renderer_.RunFacePasses(frame, quad_);

    // Bound after the face passes, since the output pass and the composite are to land in this
    // target.
    glBindFramebuffer(GL_FRAMEBUFFER, destination_.framebuffer);
    glViewport(0, 0, width_, height_);
    OutputPassInputs output;
    output.hostTexture = host_;
    output.viewport[2] = float(width_);
    output.viewport[3] = float(height_);
    output.imgSize[0] = float(width_);
    output.imgSize[1] = float(height_);
    output.exact = 1;
    output.showMesh = frame.settings.showMesh;
    output.skinModel = renderer_.SkinModelTexture();
    output.noiseRows = renderer_.Slots();
    output.cover = renderer_.CoverOf(frame);
    output_.Draw(output, quad_);
    CompositeTarget composite;
    composite.viewport[2] = float(width_);
    composite.viewport[3] = float(height_);
    // Comes after the output pass, which has by then laid the camera picture under it.
    renderer_.DrawComposite(frame, composite);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ReadImage(destination_.Texture(0), width_, height_);
}
