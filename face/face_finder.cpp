// The face finder's passes: content box, detector tiles and network, decode,
// group maxima, suppression, and the selection of detections into slots.
#include <algorithm>

#include "face/face_pass.h"
#include "face/face_tracker.h"
#include "gpu/scoped_keep.h"

namespace {
// Shared by the suppression and selection passes, so both judge a score by the same limit.
constexpr float kDetectionThreshold = 0.5f;
constexpr int32_t kDetectorInput = 128;
constexpr int32_t kCls16 = 17, kCls8 = 18, kReg16 = 19, kReg8 = 20;
}  // namespace

// Finds the content box in two steps: a 32 x 32 grid of cells from the picture, then a single
// texel from those cells. An early return leaves contentBoxFrame_ as it was, so a box that was due
// is tried again at the next RenderTiles.
void FaceTracker::RefreshContentBox(uint32_t host) {
    if (!ready_ || probe_ == ProbePhase::kFirstHalf || frame_.imgSize[0] < 1.f) return;
    const ScopedKeep keep(kKeepTarget);
    frame_.host = host;
    {
        FacePass pass(cellsProgram_, {host});
        pass.Picture(frame_);
        pass.Draw(cells_, 32, 32, quad_);
    }
    {
        FacePass pass(contentProgram_, {host, cells_.Texture()});
        pass.Picture(frame_);
        pass.Int("Cells", 1);
        pass.Draw(content_, 1, 1, quad_);
    }
    contentBoxFrame_ = frameCounter_;
}

void FaceTracker::TileUniforms(FacePass& pass, int32_t tileStart) const {
    pass.Int("Content", 1);
    // Wraps any integer into 0..3, negative ones too: -1 % 4 is -1, plus 4 is 3, and 3 % 4 stays
    // 3.
    pass.Int("HeadWay", ((settings_.headWay % 4) + 4) % 4);
    pass.Int("TileIdx", tileStart);
    pass.Int("Small", settings_.smallFaces ? 1 : 0);
    pass.Int("Batched", detectorRows_ > 1 ? 1 : 0);
    pass.Int("NumTiles", tiles_);
}

void FaceTracker::RenderTiles(int32_t tileStart, int32_t rows) {
    // The box is reused for up to 29 frames; a negative frame number means there is none yet. This
    // has to come before the pass below, which binds content_.
    if (contentBoxFrame_ < 0 || frameCounter_ - contentBoxFrame_ >= 30) RefreshContentBox(frame_.host);
    FacePass pass(tilesProgram_, {frame_.host, content_.Texture()});
    pass.Picture(frame_);
    TileUniforms(pass, tileStart);
    // The tiles write every texel of the rows they cover: a clear only while
    // some rows stay empty.
    pass.Draw(detector_.Input(), kDetectorInput, kDetectorInput * rows, quad_,
              kDetectorInput * rows < detector_.Input().height);
}

void FaceTracker::RunDetector(int32_t rows, int32_t first, int32_t last) {
    detector_.Run(rows, first, last);
    // A run may be split into layer ranges over several calls. It counts once, when the range
    // reaches the final layer; a negative last stands for the end of the network.
    if (last < 0 || last >= detector_.LayerCount() - 1) counters_.detectorRuns += 1;
}

// Turns the network's outputs into candidates, each pass reading what the one before it drew:
// decode, group maxima, suppression. tileStart and rows must be those given to RenderTiles, or
// boxes would be placed by the wrong tiles.
void FaceTracker::FinderPasses(int32_t tileStart, int32_t rows) {
    {
        FacePass pass(decodeProgram_, {frame_.host, content_.Texture(), detector_.Output(kCls16).Texture(),
                                       detector_.Output(kCls8).Texture(), detector_.Output(kReg16).Texture(),
                                       detector_.Output(kReg8).Texture()});
        pass.Picture(frame_);
        TileUniforms(pass, tileStart);
        // Each number is the texture's position in the list above, so reordering the list means
        // renumbering here.
        pass.Int("Cls16", 2);
        pass.Int("Cls8", 3);
        pass.Int("Reg16", 4);
        pass.Int("Reg8", 5);
        pass.Draw(decoded_, 896, rows, quad_);
    }
    {
        FacePass pass(groupProgram_, {frame_.host, decoded_.Texture(0)});
        pass.Picture(frame_);
        pass.Int("Dec0", 1);
        pass.Draw(groups_, 28, rows, quad_);
    }
    {
        FacePass pass(suppressionProgram_,
                      {frame_.host, decoded_.Texture(0), decoded_.Texture(1), groups_.Texture()});
        pass.Picture(frame_);
        pass.Int("Dec0", 1);
        pass.Int("Dec1", 2);
        pass.Int("Group", 3);
        pass.Int("NB", rows);
        pass.Float("Thr", kDetectionThreshold);
        // At least four candidates wide even for fewer faces: a limit of 1 gives 4, a limit of 6
        // gives 6. SelectionPass passes the same expression as NCand, and the two must change
        // together.
        pass.Draw(candidates_, std::max(4, maxFaces_), 1, quad_);
    }
}

// Merges last frame's face table with the candidates into the track table. The candidates are
// bound even when the detector did not run; DetRan tells the shader which case it is. All eight
// slot rows are drawn, whatever maxFaces_ is.
void FaceTracker::SelectionPass(bool detRan, bool reset) {
    FacePass pass(selectionProgram_, {frame_.host, tables_.FacePrevious().Texture(), candidates_.Texture(0),
                                      candidates_.Texture(1)});
    pass.Picture(frame_);
    pass.Int("FacePrev", 1);
    pass.Int("Sel0", 2);
    pass.Int("Sel1", 3);
    pass.Int("DetRan", detRan ? 1 : 0);
    pass.Int("MaxFaces", maxFaces_);
    pass.Int("NCand", std::max(4, maxFaces_));
    pass.Int("Reset", reset ? 1 : 0);
    pass.Float("Thr", kDetectionThreshold);
    pass.Draw(tables_.track, TrackCol::kWidth, kFaceSlots, quad_);
}

// Draws one 192 x 192 crop per slot, stacked downwards, so 2 rows fill 192 x 384. It reads the
// track table, so SelectionPass must have run before it, and RunMesh takes its input from here.
void FaceTracker::CropPass() {
    FacePass pass(cropProgram_, {frame_.host, tables_.track.Texture()});
    pass.Picture(frame_);
    pass.Int("Track", 1);
    // The crops write every texel of the rows they cover: a clear only while
    // some rows stay empty.
    pass.Draw(mesh_.Input(), 192, 192 * rows_, quad_, 192 * rows_ < mesh_.Input().height);
}

void FaceTracker::RunMesh() {
    // Runs from layer 0 to the end in one call, unlike the detector, so each call counts as a full
    // run.
    mesh_.Run(rows_, 0, -1);
    counters_.meshRuns += 1;
}
