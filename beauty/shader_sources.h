// Joined shader source texts of the picture passes.
#pragma once
#include <string>

// "#version 410 core" + face-slot table functions.
const std::string& SlotPreludeSource();
// Host picture sampling and colour functions; follows SlotPreludeSource.
const std::string& PicturePreludeSource();
// The passthrough vertex stage of every screen-quad pass.
const std::string& ScreenQuadVertexSource();
// Stand-ins for the whole-body skin functions that answer "no body skin", for
// picture passes built without the body path.
const std::string& BodySkinOffSource();
