/*
 * Turns an instance handle back into the effect object and passes out references to its parts. The
 * cast goes through CFFGLPlugin because a void pointer must first return to the type it was made
 * from; going straight to Velvora could give a wrong address. Nothing is checked at run time, so
 * the handle must belong to a living instance, and the references last no longer than it does.
 */
#include "tests/support/effect_instance.h"

#include "plugin/velvora.h"
#include "tests/support/test_seam.h"

const FaceTracker& EffectTracker(void* instance) {
    return static_cast<const Velvora*>(static_cast<CFFGLPlugin*>(instance))->Tracker();
}

// This and the other functions that change the instance go through TestSeam, while the plain reads
// use the effect's own const accessors.
void KeepEffectMeshNetwork(void* instance) {
    TestSeam::KeepMeshNetwork(*static_cast<Velvora*>(static_cast<CFFGLPlugin*>(instance)));
}

void KeepEffectFaceSlotAtlases(void* instance) {
    TestSeam::KeepFaceSlotAtlases(*static_cast<Velvora*>(static_cast<CFFGLPlugin*>(instance)));
}

void SizeEffectTargetsForAllSlots(void* instance) {
    TestSeam::SizeForAllSlots(*static_cast<Velvora*>(static_cast<CFFGLPlugin*>(instance)));
}

const BeautyRenderer& EffectBeauty(void* instance) {
    return static_cast<const Velvora*>(static_cast<CFFGLPlugin*>(instance))->Beauty();
}

const SharingState& EffectSharing(void* instance) {
    return static_cast<const Velvora*>(static_cast<CFFGLPlugin*>(instance))->Sharing();
}

const FrameStats& EffectStats(void* instance) {
    return static_cast<const Velvora*>(static_cast<CFFGLPlugin*>(instance))->Stats();
}

const BodySkin& EffectBody(void* instance) {
    return static_cast<const Velvora*>(static_cast<CFFGLPlugin*>(instance))->Body();
}

OutputPass& EffectOutputPass(void* instance) {
    return TestSeam::Output(*static_cast<Velvora*>(static_cast<CFFGLPlugin*>(instance)));
}
