// The face tables' column numbers as shader #defines (TRACK_*, FACE_*, POSE_RAW_*,
// POSE_*), from face/face_table_layout.h, for every program that reads the tables.
#pragma once
#include "gpu/shader_source.h"

// The defines alone, no pieces.
const ShaderSource& FaceTableDefines();
