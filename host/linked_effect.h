// Access to the effect linked into this program, for `velvora faces`. Kept
// apart from the plugin client: the effect's and the host's headers both name
// a ParamInfo.
#pragma once

class FaceTracker;

// The face tracker of an instance made by the linked plugMain.
const FaceTracker& LinkedEffectTracker(void* instance);
