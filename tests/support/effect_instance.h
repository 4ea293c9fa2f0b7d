// The effect object behind an instance handle of the built plugin. Velvora.so
// is linked from the same objects as the test programs, and the handle its
// plugMain gives out is the effect object in this process, so a test can read
// the instance's face tables (GL textures on the context it shares with the
// plugin).
#pragma once

class FaceTracker;
class BeautyRenderer;
class BodySkin;
struct SharingState;
struct FrameStats;
class OutputPass;

const FaceTracker& EffectTracker(void* instance);
// Keeps the instance's mesh network however long no face is seen.
void KeepEffectMeshNetwork(void* instance);
// Keeps the instance's face-slot atlases however long no face is seen.
void KeepEffectFaceSlotAtlases(void* instance);
// Sizes the instance's face-slot atlases for every slot whatever the faces use.
void SizeEffectTargetsForAllSlots(void* instance);
const BeautyRenderer& EffectBeauty(void* instance);
// Whom the instance follows and how (plugin/sharing_state.h).
const SharingState& EffectSharing(void* instance);
// Render-thread time and passes since its last status line (plugin/frame_stats.h).
const FrameStats& EffectStats(void* instance);
const BodySkin& EffectBody(void* instance);
// The instance's output pass, to switch it to the reference drawing.
OutputPass& EffectOutputPass(void* instance);
