// How many instances ran a face AI since an instance's last turn: process-wide
// counters touched only from the render thread.
#include <algorithm>

#include "plugin/sharing_state.h"

namespace {
int64_t gActivityCalls = 0;
int64_t gActiveRuns = 0;
}  // namespace

int32_t CountActivity(SharingState& state, bool active) {
    int64_t n = 0;
    if (state.activityCall >= 0 && gActivityCalls - state.activityCall <= 64)
        n = std::min<int64_t>(gActiveRuns - state.activitySeen, 32);
    gActivityCalls += 1;
    if (active) {
        gActiveRuns += 1;
        n += 1;
    }
    state.activityCall = gActivityCalls;
    state.activitySeen = gActiveRuns;
    state.activity = static_cast<int32_t>(n);
    return state.activity;
}
