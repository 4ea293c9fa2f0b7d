// The twin guard's cut: with the guard in its counting mode, a copy of the
// effect counts as showing another picture once more than this many samples
// of the picture match differ ("TwinCut" of the composite and output passes).
#pragma once

constexpr float kTwinCut = 690.f;
