#include "plugin/face_diagnostics.h"

#include "plugin/velvora.h"

FaceTableTextures InstanceFaceTables(void* instance) {
    FaceTableTextures tables;
    // The handle plugMain gives out is the instance object behind its base.
    const auto* velvora = dynamic_cast<const Velvora*>(static_cast<const CFFGLPlugin*>(instance));
    if (instance == nullptr || velvora == nullptr) return tables;
    tables.face = velvora->Tracker().FaceTexture();
    tables.pose = velvora->Tracker().PoseTexture();
    tables.landmarks = velvora->Tracker().LandmarkTexture();
    return tables;
}
