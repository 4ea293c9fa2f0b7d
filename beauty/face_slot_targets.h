// Every per-face render target of the beauty passes, made together: each is a
// slot atlas of B bands ("B" = rows), slot b owning texel rows
// b * res .. (b + 1) * res - 1; the skin model pair holds every slot.
// Also the temporal state that lives in them (pairs used in turn, each with a
// history flag), which a remade set or a restart drops.
// The slot count is chosen first and the textures (about 15 MB a slot) are
// made only when a frame first has faces to draw, so an instance that never
// sees a face holds none of them; the atlases then hold the bands of the
// slots in use (rows), growing and shrinking with them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "beauty/face_presence_query.h"
#include "gpu/render_target.h"

constexpr int32_t kTileRes = 512;       // region raster, warp, denoise
constexpr int32_t kStatisticsRes = 16;  // skin statistics
constexpr int32_t kFilterRes = 128;     // guided filter
constexpr int32_t kReferenceRes = 64;   // pouch and fold reference
// SkinT: skin mean, skin covariance, camera noise, lip colour.
constexpr int32_t kSkinModelTexels = 4;
// Cells of kReachCell x kReachCell tile texels that mark where a face pixel
// can be reached from (beauty/face_reach.h).
constexpr int32_t kReachCell = 16;
constexpr int32_t kReachRes = kTileRes / kReachCell;
static_assert(kReachCell % (kTileRes / kFilterRes) == 0, "a reach cell holds whole guided-filter blocks");

struct FaceSlotTargets {
    RenderTarget raster;            // "Ras0", "Ras1" + depth
    RenderTarget warp;              // "WarpT" + depth
    RenderTarget denoise[2];        // "DenT", "RawT" (one texture for both)
    RenderTarget statistics;        // "Sum0", "Sum1", "Sum2", "Sum3"
    RenderTarget skinModel[2];      // SkinT
    RenderTarget filterWork[2];     // A, B
    RenderTarget coefficients[2];   // "CoefA", "CoefB"
    RenderTarget reference[2];      // A ("RefT" after the blur), B
    RenderTarget reachCells;        // per cell: face raster drawn, composite may keep, least raster value
    RenderTarget reach;             // "Reach": cells a face pixel can be reached from
    uint32_t depth = 0;             // shared by raster and warp
    int32_t slots = 0;              // face slots the set is for; 0 before the first Create
    // Slot bands the atlases hold ("B" of the passes that address them): the
    // slots 0 .. rows - 1; 0 without atlases. The skin model pair always
    // holds every slot: it is tiny, and the output and body passes read every
    // slot's row of it.
    int32_t rows = 0;

    // Temporal state.
    int32_t denoiseCurrent = 0;
    int32_t modelCurrent = 0;
    int32_t coefficientCurrent = 0;
    bool denoiseHistoryValid = false;
    bool modelExists = false;
    bool coefficientHistoryValid = false;
    int32_t framesSinceUpdate = 0;
    // Whether a face has been drawn since the textures were made. Until then
    // the passes have written only empty slots (zeros, or nothing a later face
    // reads back), so the textures may go and come back cleared without
    // changing a picture. Set when a raster draw went unwatched or a history
    // was copied in: then the textures stay.
    FacePresenceQuery presence;
    bool heldFace = false;

    // Chooses the slot count. Nothing happens when it is already this count;
    // otherwise any textures made for the old count go and the histories
    // restart. Makes no texture (Allocate does). False for a count below 1.
    bool Create(int32_t faceSlots);
    // Atlas rows for faces in slots 0 .. faces - 1: a power of two, so that a
    // tile coordinate divided by the row count is exact in float and every
    // filtered lookup reads what it reads in an atlas of all slots. A slot
    // count that is not a power of two keeps its full atlases for that reason.
    static int32_t RowsFor(int32_t faces, int32_t slots);
    // Makes the textures with atlasRows slot bands unless they exist, starting
    // every history afresh; after DropAtlases only the atlases, cleared,
    // with every history flag and the skin model as they were. Atlases of
    // another row count are made again with atlasRows, keeping the bands both
    // sizes have (every history among them). False leaves no texture (and is
    // tried again on the next call), or on a failed resize the textures as
    // they were; also false for a row count outside 1 .. slots.
    bool Allocate(int32_t atlasRows);
    // The state DropAtlases leaves, reached directly: the skin model pair and
    // the watch on faces without atlases (a new pair starts every history
    // afresh). False leaves no texture.
    bool AllocateWithoutAtlases();
    // The atlases go; the skin model pair (tiny, and its camera noise row
    // outlives a face), the history flags and the watch on faces stay. For a
    // stretch without faces long enough that no history in the atlases is
    // read again: every slot's next face is new in it.
    void DropAtlases();
    // Every texture goes and the count returns to 0.
    void Release();
    // Every texture goes, the count stays: the next Allocate makes them again, cleared.
    void ReleaseTextures();
    bool AtlasesDropped() const { return slots > 0 && !denoise[0].Exists() && skinModel[0].Exists(); }
    bool Exists() const { return slots > 0 && denoise[0].Exists(); }
    // Drops every temporal history (restart of the frame driver).
    void ResetHistory();

private:
    bool CreateAtlases(int32_t atlasRows);
    bool Resize(int32_t atlasRows);
    // Every atlas with the texel rows of one slot's band, in the order they
    // are released; the one list the drop, the band copy and the take-over
    // walk.
    struct AtlasBand {
        RenderTarget* target;
        int32_t res;
    };
    static constexpr size_t kAtlasCount = 13;
    std::array<AtlasBand, kAtlasCount> Atlases();
    static bool CopyBands(FaceSlotTargets& from, FaceSlotTargets& to, int32_t bands);
    void TakeAtlasesFrom(FaceSlotTargets& other);
    // The skin model pair and the watch on faces, every history afresh.
    bool CreateSkinModel();

public:
    const RenderTarget& DenoiseCurrent() const { return denoise[denoiseCurrent]; }
    const RenderTarget& SkinModelCurrent() const { return skinModel[modelCurrent]; }
    const RenderTarget& CoefficientsCurrent() const { return coefficients[coefficientCurrent]; }
};
