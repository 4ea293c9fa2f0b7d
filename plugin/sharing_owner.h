// What the sharing between copies needs of the copy it belongs to, beyond
// what every copy shows the others (SharingPeer): the counters of its frame,
// what its identity hashes are made of, and the modules a take-over writes
// into or a result follower lets go of.
#pragma once
#include <cstdint>

#include "plugin/sharing_peer.h"

struct FrameSettings;
struct FrameStats;

class SharingOwner : public SharingPeer {
public:
    // Frames this copy has drawn; a follower's ask is counted in them.
    virtual int64_t Frames() const = 0;
    // The serial of this copy's frame before the current one.
    virtual int64_t PreviousSerial() const = 0;
    // Its slot number, which staggers the sparse comparisons between copies.
    virtual int Slot() const = 0;
    // The stored parameter values and the frame's settings derived from them.
    virtual const float* ParameterValues() const = 0;
    virtual const FrameSettings& Settings() const = 0;

    virtual FaceTracker& OwnTracker() = 0;
    virtual BodySkin& OwnBody() = 0;
    virtual FaceSlotTargets& OwnBeautyHistory() = 0;
    virtual FrameStats& OwnStats() = 0;
    // A take-over carries the other copy's run of frames without restart.
    virtual void SetStableFrames(int64_t frames) = 0;
    // The next frame starts the temporal state afresh.
    virtual void RestartNextFrame() = 0;

protected:
    ~SharingOwner() = default;
};
