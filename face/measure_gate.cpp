#include "face/measure_gate.h"

#include "face/face_frame.h"
#include "face/face_pass.h"
#include "glsl_sources.h"
#include "gpu/gl.h"

bool MeasureGate::Create() {
    Release();
    glGenQueries(2 * kRing, queries_);
    bool ok = queries_[2 * kRing - 1] != 0 &&
              program_.Create(ScreenQuadVertexSource(), FacePicturePrelude() + ShaderSource({glsl::face_measurement_hold, glsl::face_appearance_pattern,
                                                                       glsl::face_measure_gate})) &&
              target_.Create(1, 1, GL_RGBA8, false, 1);
    if (!ok) Release();
    return ok;
}

void MeasureGate::Release() {
    if (queries_[0] != 0) glDeleteQueries(2 * kRing, queries_);
    for (int32_t i = 0; i < 2 * kRing; ++i) queries_[i] = 0;
    for (int32_t i = 0; i < kRing; ++i) pending_[i] = false;
    next_ = 0;
    program_.Release();
    target_.Release();
}

void MeasureGate::Open(const FaceFrame& frame, int32_t rows) {
    const uint32_t query = queries_[2 * next_], changedQuery = queries_[2 * next_ + 1];
    pending_[next_] = true;
    next_ = (next_ + 1) % kRing;
    {
        FacePass pass(program_, {{"Host", frame.host},
                                 {"Dup", frame.dup},
                                 {"FacePrev", frame.tables->FacePrevious().Texture()},
                                 {"LmPrev", frame.tables->LandmarksPrevious().Texture(LmAttachment::kLm)}});
        pass.Picture(frame);
        pass.Int("Rows", rows);
        pass.Int("StillGate", frame.stillGate ? 1 : 0);
        pass.Int("ChangeOnly", 1);
        glBeginQuery(GL_ANY_SAMPLES_PASSED, changedQuery);
        pass.Draw(target_, 1, 1, *frame.quad);
        glEndQuery(GL_ANY_SAMPLES_PASSED);
        pass.Int("ChangeOnly", 0);
        glBeginQuery(GL_ANY_SAMPLES_PASSED, query);
        // Cleared to 0; the fragment writes 1 when it passes.
        pass.Draw(target_, 1, 1, *frame.quad);
        glEndQuery(GL_ANY_SAMPLES_PASSED);
    }
    // The GPU waits for the gate's one fragment; the CPU does not.
    glBeginConditionalRender(query, GL_QUERY_WAIT);
}

void MeasureGate::Close() { glEndConditionalRender(); }

void MeasureGate::PollLeftOut(int32_t* repeats, int32_t* stills) {
    *repeats = *stills = 0;
    for (int32_t i = 0; i < kRing; ++i) {
        if (!pending_[i]) continue;
        // The picture-change query was issued first: when the gate's result is
        // in, so is its.
        GLuint available = 0;
        glGetQueryObjectuiv(queries_[2 * i], GL_QUERY_RESULT_AVAILABLE, &available);
        if (available == 0) continue;
        GLuint passed = 1, changed = 1;
        glGetQueryObjectuiv(queries_[2 * i], GL_QUERY_RESULT, &passed);
        glGetQueryObjectuiv(queries_[2 * i + 1], GL_QUERY_RESULT, &changed);
        if (passed == 0) *(changed != 0 ? stills : repeats) += 1;
        pending_[i] = false;
    }
}
