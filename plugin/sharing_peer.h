// What one copy of the effect may see of another copy on the same GL context
// and ask of it, when the two share work. Copies reach each other only through
// this interface.
#pragma once
#include <cstdint>

#include "plugin/sharing_state.h"

class BodySkin;
class FaceTracker;
struct FaceSlotTargets;

class SharingPeer {
public:
    virtual uint32_t Id() const = 0;
    virtual void* Context() const = 0;
    virtual bool GlReady() const = 0;
    virtual const SharingState& Sharing() const = 0;
    // The serial of its last frame (one counter across all copies).
    virtual int64_t Serial() const = 0;
    // Its viewport has the picture's size and the picture may be shared texel for texel.
    virtual bool Exact() const = 0;
    // Frames in a row without a restart.
    virtual int64_t StableFrames() const = 0;
    virtual const FaceTracker& Tracker() const = 0;
    virtual const BodySkin& Body() const = 0;
    // Its body skin ran in its last frame.
    virtual bool BodyRanThisFrame() const = 0;
    virtual const FaceSlotTargets& BeautyHistory() const = 0;
    // Its last captured result, which result followers show.
    virtual uint32_t ResultTexture() const = 0;

    // A follower shows this copy's result: it captures it for the next frames.
    virtual void AskForResult() = 0;
    // A follower needs a fresh content box from this copy's face AI.
    virtual void RequestContentBox() = 0;
    // This copy's lead goes away: take its state over or start over.
    virtual void LeadLeaves(const SharingPeer& lead) = 0;

protected:
    ~SharingPeer() = default;
};
