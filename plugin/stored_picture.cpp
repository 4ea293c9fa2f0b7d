#include "plugin/stored_picture.h"

#include <string>

#include "glsl_sources.h"
#include "gpu/gl.h"
#include "gpu/pass.h"
#include "gpu/scoped_keep.h"

bool StoredPicture::CreateProgram() {
    return program_.Create(ScreenQuadVertexSource(), glsl::plugin_srgb_stored_values);
}

void StoredPicture::ReleaseProgram() { program_.Release(); }

void StoredPicture::Release() { copy_.Release(); }

void StoredPicture::Prepare(FrameInput& input, const ScreenQuad& quad) {
    if (!input.srgbEncoded) {
        // A host that changed to a linear texture frees the copy.
        Release();
        return;
    }
    if (!copy_.Exists() || copy_.width != input.width || copy_.height != input.height) {
        // Filtered and clamped at the edges, as hosts hand over their pictures.
        if (!copy_.Create(input.width, input.height, GL_RGBA8, true, 1)) return;
    }
    {
        const ScopedKeep keep(kKeepTarget);
        Pass pass(program_, {{"Host", input.texture}});
        pass.Draw(copy_, input.width, input.height, quad, false);
    }
    input.texture = copy_.Texture();
    input.maxUV[0] = input.maxUV[1] = 1.f;
    input.srgbEncoded = false;
}
