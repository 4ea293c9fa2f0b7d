#include "host/linked_effect.h"

#include "plugin/velvora.h"

const FaceTracker& LinkedEffectTracker(void* instance) {
    // The instance handle a linked plugMain gives out is the effect object.
    return static_cast<const Velvora*>(static_cast<CFFGLPlugin*>(instance))->Tracker();
}
