// What an instance knows about the other copies of the effect it may share
// work with: its lead, its comparison records, and its own role this frame.
#pragma once
#include <cstdint>

// How the pictures of this instance and one other compared, in runs of frames.
struct TwinRecord {
    uint32_t id = 0;             // 0 = free
    int32_t identicalMoving = 0; // identical while the picture moved
    int32_t identicalStill = 0;  // identical while the picture stood still
    int32_t differing = 0;
};

constexpr int32_t kTwinRecords = 8;
constexpr int32_t kShareAfterFrames = 30;      // identical moving frames before sharing
constexpr int32_t kShareStillFrames = 16;      // identical still frames before using a face AI
constexpr int32_t kNearMismatchSamples = 690;  // clearly differing samples of the same scene a frame apart

struct SharingState {
    uint32_t leadId = 0;
    int64_t askedAt = -1000;    // frame count when a follower last asked for this instance's result
    int64_t capturedAt = -1;    // serial of the last captured result
    uint64_t geometryHash = 0, faceHash = 0, bodyHash = 0, allHash = 0;
    bool faceFollower = false;
    bool useLeadFaceAi = false;
    bool resultFollower = false;
    bool resultReady = false;
    bool knownIdentical = false;
    bool borrowedBody = false;
    bool mismatch = false;
    bool nearMismatch = false;
    bool contentRequest = false;
    int32_t candidateMaximum = 0;
    int32_t stillReadbacks = 0;
    TwinRecord records[kTwinRecords];

    // Activity count: how many instances ran a face AI since this one's last turn.
    int64_t activityCall = -1;
    int64_t activitySeen = 0;
    int32_t activity = 0;

    // The record for id, claiming a free one; null for id 0 or when all are taken.
    TwinRecord* Record(uint32_t id) {
        if (id == 0) return nullptr;
        for (TwinRecord& record : records)
            if (record.id == id) return &record;
        for (TwinRecord& record : records)
            if (record.id == 0) {
                record = TwinRecord{};
                record.id = id;
                return &record;
            }
        return nullptr;
    }
    const TwinRecord* FindRecord(uint32_t id) const {
        for (const TwinRecord& record : records)
            if (id != 0 && record.id == id) return &record;
        return nullptr;
    }
    void ClearRecords() {
        for (TwinRecord& record : records) record = TwinRecord{};
    }
    // Follows nobody any more.
    void DropLead() {
        leadId = 0;
        useLeadFaceAi = false;
        stillReadbacks = 0;
        ClearRecords();
    }
};

// Counts this instance's turn; answers how many face-AI runs happened since
// its previous turn, this one included.
int32_t CountActivity(SharingState& state, bool active);
