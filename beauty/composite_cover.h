// What the output pass needs to know of the composite that follows it over
// the same destination: the face tiles it draws and, per cell of each tile,
// the least face-raster value a lookup there can see ("ReachCells" b). Where
// the composite replaces every pixel of an output cell, the output pass draws
// nothing there. faces 0: no composite follows this frame.
#pragma once
#include <cstdint>

struct CompositeCover {
    uint32_t faceTable = 0;   // "FaceT"
    uint32_t reachCells = 0;  // "ReachCells"
    int32_t faces = 0;        // face slots the composite draws
    int32_t slots = 0;        // "B": slot rows of the atlases
};
