// The orientation a camera records in a JPEG's EXIF block (values 1 to 8, as
// the EXIF standard numbers them), and turning a decoded picture upright.
// Phones store portrait photos sideways and say so there.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/picture.h"

// The orientation tag of an APP1 segment's payload ("Exif\0\0" and a TIFF
// block); 1 (as stored) when there is none or the block is damaged.
int ExifOrientation(const uint8_t* payload, size_t size);

// The picture as it is meant to be seen.
Picture Upright(const Picture& stored, int orientation);
