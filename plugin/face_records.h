// plugMain's answer to kFaceRecordsCode (plugin/face_diagnostics.h).
#pragma once
#include "plugin/face_diagnostics.h"

class CFFGLPlugin;

// Fills records from the instance's face tables, on the instance's context;
// false for anything that is no effect instance or a record of another size.
bool WriteFaceRecords(CFFGLPlugin* instance, FaceRecords* records);
