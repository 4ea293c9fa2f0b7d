// Joined shader source texts of the picture passes.
#pragma once
#include <string>

// "#version 410 core" + face-slot table functions.
const std::string& SlotPreludeSource();
// Host picture sampling and colour functions; follows SlotPreludeSource.
const std::string& PicturePreludeSource();
// The passthrough vertex stage of every screen-quad pass.
const std::string& ScreenQuadVertexSource();
// The whole-body skin functions the output and composite passes include.
const std::string& BodySkinSource();
