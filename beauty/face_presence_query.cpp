/*
 * Keeps a ring of four GPU queries, so that several frames can be in flight while their answers
 * are awaited. Begin and End bracket one draw, and Poll collects finished answers without
 * stalling. A seen face is remembered until Release.
 */
#include "beauty/face_presence_query.h"

#include <initializer_list>

#include "gpu/gl.h"

bool FacePresenceQuery::Create() {
    Release();
    glGenQueries(kQueries, queries_);
    for (uint32_t query : queries_)
        if (query == 0) {
            Release();
            return false;
        }
    return true;
}

void FacePresenceQuery::Release() {
    // A query still running is ended before its name is deleted.
    if (running_) glEndQuery(GL_ANY_SAMPLES_PASSED);
    for (uint32_t& query : queries_) {
        if (query != 0) glDeleteQueries(1, &query);
        query = 0;
    }
    for (bool& pending : pending_) pending = false;
    next_ = 0;
    running_ = false;
    sawFace_ = false;
}

void FacePresenceQuery::Poll() {
    for (int32_t i = 0; i < kQueries; ++i) {
        if (!pending_[i]) continue;
        GLuint available = 0;
        glGetQueryObjectuiv(queries_[i], GL_QUERY_RESULT_AVAILABLE, &available);
        // Asking for the result before it is available would block until the GPU gets there.
        if (available == 0) continue;
        GLuint samples = 0;
        glGetQueryObjectuiv(queries_[i], GL_QUERY_RESULT, &samples);
        pending_[i] = false;
        if (samples != 0) sawFace_ = true;
    }
}

bool FacePresenceQuery::Begin() {
    if (queries_[0] == 0 || running_) return false;
    Poll();
    // The ring's next query is its oldest; starting it again would discard the answer still due.
    if (pending_[next_]) return false;
    // Only one occlusion query of any kind may run at a time.
    for (GLenum target : {GL_SAMPLES_PASSED, GL_ANY_SAMPLES_PASSED, GL_ANY_SAMPLES_PASSED_CONSERVATIVE}) {
        GLint active = 0;
        glGetQueryiv(target, GL_CURRENT_QUERY, &active);
        if (active != 0) return false;
    }
    glBeginQuery(GL_ANY_SAMPLES_PASSED, queries_[next_]);
    running_ = true;
    return true;
}

void FacePresenceQuery::End() {
    if (!running_) return;
    glEndQuery(GL_ANY_SAMPLES_PASSED);
    pending_[next_] = true;
    next_ = (next_ + 1) % kQueries;
    running_ = false;
}

bool FacePresenceQuery::SawFace() {
    Poll();
    return sawFace_;
}

// Does not poll, so SawFace should be called first for an up-to-date reply.
bool FacePresenceQuery::Unanswered() const {
    for (bool pending : pending_)
        if (pending) return true;
    return false;
}
