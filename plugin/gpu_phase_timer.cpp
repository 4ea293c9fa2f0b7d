/*
 * Measures GPU time without stalling by rotating through four queries. End marks a query pending,
 * and a later Begin collects it before it may be used again. TakeMean then empties the sums.
 */
#include "plugin/gpu_phase_timer.h"

#include "gpu/gl.h"

bool GpuPhaseTimer::Create() {
    Release();
    glGenQueries(4, queries_);
    for (uint32_t query : queries_)
        if (query == 0) return false;
    return true;
}

void GpuPhaseTimer::Release() {
    // A running query is ended before its name is deleted.
    if (inProgress_ >= 0) glEndQuery(GL_TIME_ELAPSED);
    for (uint32_t& query : queries_) {
        if (query != 0) glDeleteQueries(1, &query);
        query = 0;
    }
    for (bool& pending : pending_) pending = false;
    inProgress_ = -1;
    next_ = 0;
    sumMs_ = 0.0;
    samples_ = 0;
}

void GpuPhaseTimer::Begin() {
    if (queries_[0] == 0) return;
    for (int32_t i = 0; i < 4; ++i) {
        if (!pending_[i]) continue;
        GLuint available = 0;
        glGetQueryObjectuiv(queries_[i], GL_QUERY_RESULT_AVAILABLE, &available);
        if (available == 0) continue;
        GLuint64 nanoseconds = 0;
        glGetQueryObjectui64v(queries_[i], GL_QUERY_RESULT, &nanoseconds);
        pending_[i] = false;
        // Results of zero or of a second and more are dropped, so they do not distort the mean.
        if (nanoseconds >= 1 && nanoseconds <= 999999999) {
            sumMs_ += double(nanoseconds) * 1e-6;
            samples_ += 1;
        }
    }
    GLint active = 0;
    glGetQueryiv(GL_TIME_ELAPSED, GL_CURRENT_QUERY, &active);
    // GL allows one active time-elapsed query at a time. Skipping loses a sample but raises no
    // error.
    if (active != 0 || pending_[next_]) return;
    inProgress_ = next_;
    next_ = (next_ + 1) % 4;
    glBeginQuery(GL_TIME_ELAPSED, queries_[inProgress_]);
}

void GpuPhaseTimer::End() {
    // Makes End harmless when Begin started nothing or End already ran.
    if (inProgress_ < 0) return;
    glEndQuery(GL_TIME_ELAPSED);
    pending_[inProgress_] = true;
    inProgress_ = -1;
}

double GpuPhaseTimer::TakeMean() {
    const double mean = samples_ > 0 ? sumMs_ / samples_ : -1.0;
    sumMs_ = 0.0;
    samples_ = 0;
    return mean;
}
