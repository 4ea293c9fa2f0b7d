// The effect object behind an instance handle of the built plugin. Velvora.so
// is linked from the same objects as the test programs, and the handle its
// plugMain gives out is the effect object in this process, so a test can read
// the instance's face tables (GL textures on the context it shares with the
// plugin).
#pragma once

class FaceTracker;
class BeautyRenderer;
class BodySkin;

const FaceTracker& EffectTracker(void* instance);
const BeautyRenderer& EffectBeauty(void* instance);
const BodySkin& EffectBody(void* instance);
