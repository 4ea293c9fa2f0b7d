// Comparing this copy's picture and settings with the other copies': the
// identity hashes, the comparisons drawn each frame and their read-backs,
// which build the runs of identical frames that sharing waits for.
#include <cmath>

#include "beauty/face_slot_targets.h"
#include "face/face_tracker.h"
#include "plugin/copy_sharing.h"
#include "plugin/frame_input.h"
#include "plugin/identity_hash.h"
#include "plugin/instance_registry.h"
#include "plugin/settings_derivation.h"

namespace {

// Only an exact zero counts as identical. A NaN counts as a difference, so an unusable reading
// cannot lengthen a run of identical frames.
bool Differs(float value) { return value != 0.f || std::isnan(value); }

}  // namespace

// Picture size and texture range go into the geometry hash, which is passed on to HashSettings,
// and the body hash continues from the settings' one. The hashes must be current before copies are
// compared: RunBodySkin matches bodyHash to borrow a mask, MatchAtFrameEnd matches allHash before
// asking for a result.
void CopySharing::ComputeIdentityHashes(const SharingOwner& own, const FrameInput& input) {
    uint64_t geometry = HashInt(kIdentityHashStart, input.width);
    geometry = HashInt(geometry, input.height);
    geometry = HashFloat(geometry, input.maxUV[0]);
    geometry = HashFloat(geometry, input.maxUV[1]);
    const SettingsHashes settings = HashSettings(geometry, own.ParameterValues());
    uint64_t body = HashInt(settings.body, own.BeautyHistory().slots);
    // What the body module works out for the frame: a copy that borrows it needs the same.
    body = HashInt(body, own.Settings().bodySkin ? 1 : 0);
    body = HashInt(body, own.Settings().matte ? 1 : 0);
    state_.geometryHash = geometry;
    state_.faceHash = settings.face;
    state_.bodyHash = body;
    state_.allHash = settings.all;
}

void CopySharing::CollectMatchReadbacks() {
    SharingState& s = state_;
    MatchReading readings[3];
    const int32_t count = match_.Collect(readings);
    for (int32_t r = 0; r < count; ++r) {
        const MatchReading& reading = readings[r];
        // The threshold separates no changed sample from one or more; a single moving reading
        // restarts the still count.
        const bool moving = reading.ChangedSamples() > 0.5f;
        s.stillReadbacks = moving ? 0 : s.stillReadbacks + 1;
        for (int32_t j = 0; j < reading.count; ++j) {
            TwinRecord* record = nullptr;
            // Id 0 marks an unused record. A reading whose copy has no record here is skipped.
            for (TwinRecord& candidate : s.records)
                if (candidate.id != 0 && candidate.id == reading.ids[j]) record = &candidate;
            if (record == nullptr) continue;
            if (Differs(reading.LargestDifference(j))) {
                record->differing += 1;
                // One difference ends both runs, so a copy has to earn its identical frames again
                // from zero.
                record->identicalMoving = record->identicalStill = 0;
                // Only a follower check against the current lead can raise a flag. In face mode
                // with the guard on, up to kNearMismatchSamples clearly differing samples make a
                // near mismatch; more of them, or no guard, make a full one.
                if (reading.followerCheck && reading.ids[j] == s.leadId) {
                    if (reading.faceMode && reading.guard && reading.ClearlyDiffering(j) <= kNearMismatchSamples)
                        s.nearMismatch = true;
                    else
                        s.mismatch = true;
                }
                continue;
            }
            record->differing = 0;
            // Here still readings lengthen identicalMoving too. From zero, the readings moving,
            // still, still give identicalMoving 3 and identicalStill 2; in the branches below they
            // give 1 and 2.
            if (reading.followerCheck && !reading.faceMode) {
                record->identicalMoving += 1;
                record->identicalStill = moving ? 0 : record->identicalStill + 1;
            } else if (moving) {
                record->identicalMoving += 1;
                record->identicalStill = 0;
            } else {
                record->identicalStill += 1;
            }
        }
    }
}

void CopySharing::CompareWith(const SharingOwner& own, const FrameInput& input, SharingPeer* const* others,
                              int32_t count, bool followerCheck, bool faceMode, bool guard) {
    uint32_t grids[8], ids[8];
    // The arrays hold eight entries, so further copies are left out. A grid and its id share one
    // position.
    count = count > 8 ? 8 : count;
    for (int32_t i = 0; i < count; ++i) {
        grids[i] = others[i]->Tracker().GridTexture();
        ids[i] = others[i]->Id();
    }
    MatchFlags flags;
    flags.followerCheck = followerCheck;
    flags.faceMode = faceMode;
    flags.guard = guard;
    match_.Compare(own.Tracker(), input, grids, ids, count, flags);
}

void CopySharing::MatchAtFrameEnd(SharingOwner& own, const FrameInput& input) {
    SharingState& s = state_;
    if (candidateCount_ == 0) return;
    SharingPeer* others[8];
    int32_t count = 0;
    bool allDiffer = true;
    for (int32_t i = 0; i < candidateCount_; ++i) {
        SharingPeer* other = FindInstance(candidateIds_[i]);
        // A candidate may have gone since it was chosen, so it is looked up by id and skipped when
        // absent.
        if (other == nullptr) continue;
        others[count++] = other;
        const TwinRecord* record = s.FindRecord(candidateIds_[i]);
        // A candidate without a record, or with fewer than 60 differing readings in a row, keeps
        // the comparisons running every frame.
        allDiffer = allDiffer && record != nullptr && record->differing > 59;
    }
    if (count == 0) return;
    const bool sparse = allDiffer || s.stillReadbacks > 7;
    // When sparse, one frame in 16 is compared. Slot 3 gets its turn at frame counts 13, 29 and
    // 45; with equal counts, slot 4 comes one frame earlier, which spreads the work. These are no
    // follower checks, so they build runs without raising mismatch flags.
    if (!sparse || (own.Slot() + own.Frames()) % 16 == 0) CompareWith(own, input, others, count, false, false, false);
    SharingPeer* lead = SharingLead(own);
    if (lead == nullptr) return;
    const TwinRecord* record = s.FindRecord(lead->Id());
    // Equal settings are not enough: both copies must be exact and the pictures must have matched
    // for kShareAfterFrames counted readings. This runs also on frames where the comparison was
    // skipped, using the runs collected so far.
    if (s.allHash == lead->Sharing().allHash && own.Exact() && lead->Exact() && record != nullptr &&
        record->identicalMoving >= kShareAfterFrames)
        lead->AskForResult();
}
