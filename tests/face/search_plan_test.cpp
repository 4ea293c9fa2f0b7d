// The face tracker's per-frame plan: which state leads to a finder run, a
// probe, a dropped probe or a gated measurement. The plan is where a wrong
// turn makes the tracker search forever, never search, or measure faces that
// are not there, so each transition is a row of the table.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "face/search_plan.h"

namespace {

// The plan in a few words: what it runs and what it leaves the tracker with.
std::string Summary(const SearchPlan& p) {
    // Words are added in this fixed order and compared as one exact string, so a flag that is set
    // unexpectedly fails a row just as a missing one does. A new plan field has to be added here
    // before the table can notice it.
    std::string s;
    // The separator goes in only once something has been written, so the expected strings have no
    // leading space: "drop" then "probe" gives "drop probe".
    auto word = [&s](bool on, const std::string& w) {
        if (on) s += (s.empty() ? "" : " ") + w;
    };
    word(p.dropProbe, "drop");
    word(p.probeFrame, "probe");
    word(p.probeStart, "start");
    word(p.probeFound, "found");
    word(p.runFinder, "finder");
    word(p.applyDetections, "apply");
    // The tile range is printed only when a finder run or a new probe uses it; "tiles=3@2" means
    // three rows starting at tile 2. On other frames its values are not checked.
    word(p.runFinder || p.probeStart,
         "tiles=" + std::to_string(p.searchRows) + "@" + std::to_string(p.tileStart));
    // The rotation and the row count are printed on every frame, since the tracker carries on with
    // them even when nothing is searched.
    word(true, "rot=" + std::to_string(p.nextTileRotation));
    word(p.lostAfter, "lost");
    word(p.restartStillCheck, "stillcheck");
    word(true, "rows=" + std::to_string(p.rows));
    word(p.gated, "gated");
    word(p.hold, "hold");
    word(p.stillGate, "stillgate");
    return s;
}

// A tracker that has measured its faces: one face in slot 0 of four, the last
// read-back issued after the last detections, a search five frames ago.
SearchState Tracking() {
    SearchState s;
    // Both read-back flags have to be true for the steady case. With the first cleared the plan
    // restarts with a full search; with the second cleared it measures all four rows without the
    // gate.
    s.readbackConsumed = true;
    s.readbackSeesDetections = true;
    s.faceCount = 1;
    // The highest slot in use sets how many rows are measured: slot 0 gives rows=1.
    s.lastActiveSlot = 0;
    // Five frames is just enough for a search for more faces at interval 1; the row that sets 4 is
    // not due yet.
    s.framesSinceSearch = 5;
    // Starting from 1 tells the outcomes apart: no search leaves rot=1, while a search for more
    // faces starts at tile 2 and wraps to rot=0.
    s.tileRotation = 1;
    // An even frame is not this instance's turn to hold; the rows that expect a hold set 41.
    s.frameCounter = 40;
    return s;
}

// No face and nothing lost: probes look for one.
SearchState Searching() {
    // Keeps the read-back flags true, which the probe path needs: without a read-back that saw the
    // detections, the finder runs instead.
    SearchState s = Tracking();
    s.faceCount = 0;
    // With no slot in use the plan still measures one row, hence rows=1 in the probe rows.
    s.lastActiveSlot = -1;
    return s;
}

SearchSettings Wide(int32_t searchInterval = 1) {
    SearchSettings settings;
    settings.maxFaces = 4;
    settings.tiles = 5;
    settings.searchInterval = searchInterval;
    // At 30 fps the two-second wait on an unchanged picture is 60 frames, the number its row sets.
    settings.fps = 30.f;
    return settings;
}

}  // namespace

TEST(SearchPlan, TransitionsOfTheTrackerState) {
    // The state function edits a fresh Tracking() state. Rows without a face assign Searching()
    // first and then set their own fields, because the assignment overwrites the whole state.
    struct Case {
        const char* what;
        std::function<void(SearchState&)> state;
        SearchSettings settings;
        const char* plan;
    };
    const auto base = [](SearchState&) {};
    // With one face allowed and one tracked, no search for more is due, so the still and steady
    // rows show only the measurement choices.
    const SearchSettings one = [] {
        SearchSettings s;
        s.maxFaces = 1;
        return s;
    }();
    // Neighbouring rows mostly differ in one input, so a failure points at the condition that
    // moved. A lost face, for example, gives a full search from tile 0 even with framesSinceSearch
    // at 0; adding a predicted repeat removes the search but keeps "lost" in the plan, so the
    // search is put off and not forgotten. In all rows "gated" goes with rows=1, and rows=4 is
    // measured without it.
    const Case cases[] = {
        // Restarts and the first frames: everything is searched and applied.
        {"restart: all tiles from the first, detections applied",
         [](SearchState& s) { s.restart = true; s.lost = true; }, Wide(),
         "finder apply tiles=5@0 rot=0 stillcheck rows=4"},
        {"no read-back yet counts as a restart", [](SearchState& s) { s.readbackConsumed = false; }, Wide(),
         "finder apply tiles=5@0 rot=0 stillcheck rows=4"},
        // A tracked face.
        {"all faces found: measured through the gate, no search", base, [] { SearchSettings s = Wide(); s.maxFaces = 1; return s; }(),
         "rot=1 stillcheck rows=1 gated"},
        {"fewer faces than allowed, search due: three rows, rotating tiles", base, Wide(),
         "finder apply tiles=3@2 rot=0 stillcheck rows=4"},
        {"fewer faces than allowed, search not due yet", [](SearchState& s) { s.framesSinceSearch = 4; }, Wide(),
         "rot=1 stillcheck rows=1 gated"},
        {"with All Skin the search for more faces waits twice as long",
         [](SearchState& s) { s.framesSinceSearch = 10; }, Wide(3), "rot=1 stillcheck rows=1 gated"},
        {"a lost face searches at once", [](SearchState& s) { s.lost = true; s.framesSinceSearch = 0; }, Wide(),
         "finder apply tiles=5@0 rot=0 stillcheck rows=4"},
        {"a predicted repeat searches nothing, not even for a lost face",
         [](SearchState& s) { s.lost = true; s.predictedRepeat = true; }, Wide(),
         "rot=1 lost stillcheck rows=1 gated"},
        {"detections not yet seen by a read-back: all rows measured again",
         [](SearchState& s) { s.readbackSeesDetections = false; s.framesSinceSearch = 1; }, Wide(),
         "rot=1 stillcheck rows=4"},
        {"a face appears while a probe is under way: the probe is dropped",
         [](SearchState& s) { s.probe = ProbePhase::kReading; s.probeSettingsMatch = true; s.framesSinceSearch = 1; },
         Wide(), "drop rot=1 stillcheck rows=1 gated"},
        // No face: probes.
        {"no face, picture changed: a probe starts", [](SearchState& s) { s = Searching(); }, Wide(),
         "probe start tiles=5@0 rot=0 rows=1 gated"},
        {"no face, picture unchanged: no probe",
         [](SearchState& s) { s = Searching(); s.pictureUnchanged = true; }, Wide(), "probe rot=1 rows=1 gated"},
        {"no face, picture unchanged for two seconds: a probe again",
         [](SearchState& s) { s = Searching(); s.pictureUnchanged = true; s.framesSinceSearch = 60; }, Wide(),
         "probe start tiles=5@0 rot=0 rows=1 gated"},
        {"no face on a predicted repeat: the probe waits",
         [](SearchState& s) { s = Searching(); s.predictedRepeat = true; }, Wide(), "probe rot=1 rows=1 gated"},
        {"no face, All Skin on a wide picture: probes every third frame",
         [](SearchState& s) { s = Searching(); s.framesSinceSearch = 2; }, Wide(3), "probe rot=1 rows=1 gated"},
        {"probe's first half ran under these settings: its second half comes",
         [](SearchState& s) { s = Searching(); s.probe = ProbePhase::kFirstHalf; s.probeSettingsMatch = true; },
         Wide(), "probe rot=1 rows=1 gated"},
        {"probe under other settings: dropped and started anew",
         [](SearchState& s) { s = Searching(); s.probe = ProbePhase::kFirstHalf; }, Wide(),
         "drop probe start tiles=5@0 rot=0 rows=1 gated"},
        {"probe found a face: its detections are applied without a finder run",
         [](SearchState& s) { s = Searching(); s.probe = ProbePhase::kFound; s.probeSettingsMatch = true; },
         Wide(), "found apply rot=1 rows=4"},
        {"a found probe under other settings counts for nothing",
         [](SearchState& s) { s = Searching(); s.probe = ProbePhase::kFound; s.pictureUnchanged = true; }, Wide(),
         "drop probe rot=1 rows=1 gated"},
        {"no face but one lost: the finder runs, not a probe",
         [](SearchState& s) { s = Searching(); s.lost = true; s.probe = ProbePhase::kReading; }, Wide(),
         "drop finder apply tiles=5@0 rot=0 stillcheck rows=4"},
        {"no face before a read-back saw the detections: the finder on its interval",
         [](SearchState& s) { s = Searching(); s.readbackSeesDetections = false; s.framesSinceSearch = 3; },
         Wide(3), "finder apply tiles=5@0 rot=0 stillcheck rows=4"},
        // Measurement of known faces.
        {"still faces: the still gate every other frame", [](SearchState& s) { s.allStill = true; }, one,
         "rot=1 stillcheck rows=1 gated stillgate"},
        {"still faces after a gated frame: measured", [](SearchState& s) { s.allStill = s.heldLast = true; }, one,
         "rot=1 stillcheck rows=1 gated"},
        {"steady faces sharing the GPU: held on this instance's turn",
         [](SearchState& s) { s.allSteady = true; s.frameCounter = 41; },
         [] { SearchSettings s; s.gpuShared = true; return s; }(), "rot=1 stillcheck rows=1 gated hold"},
        {"steady faces, not this instance's turn", [](SearchState& s) { s.allSteady = true; },
         [] { SearchSettings s; s.gpuShared = true; return s; }(), "rot=1 stillcheck rows=1 gated"},
        {"steady faces on a repeating picture: not held",
         [](SearchState& s) { s.allSteady = s.repeating = true; s.frameCounter = 41; },
         [] { SearchSettings s; s.gpuShared = true; return s; }(), "rot=1 stillcheck rows=1 gated"},
        {"steady faces without another instance: not held",
         [](SearchState& s) { s.allSteady = true; s.frameCounter = 41; }, one, "rot=1 stillcheck rows=1 gated"},
    };
    for (const Case& c : cases) {
        // Built anew for each row, so no edit leaks into the next one.
        SearchState state = Tracking();
        c.state(state);
        EXPECT_EQ(Summary(PlanSearch(state, c.settings)), c.plan) << c.what;
    }
}
