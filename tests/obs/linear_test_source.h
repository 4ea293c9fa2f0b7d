// "velvora_test_linear_source": a source of the test's own that draws as an
// HDR camera does, in extended linear (GS_CS_709_EXTENDED, 1.0 is SDR white):
// a picture file, sRGB-decoded, in the middle of a frame of highlights with
// values from 1.0 to 4.0, at least 16 pixels wide (a larger picture is cut
// to fit inside it). Its size is a power of two each way, so a 1:1
// drawing samples texel centres exactly, and its values are exact in 16-bit
// float, so every copy OBS makes keeps them.
#pragma once
#include <obs.h>

#include <string>
#include <vector>

void RegisterLinearTestSource();
// Released by the caller; nullptr when the file does not load.
obs_source_t* CreateLinearTestSource(const std::string& file, uint32_t width, uint32_t height);

// A picture in linear float RGBA, top row first.
struct LinearPicture {
    int width = 0, height = 0;
    std::vector<float> rgba;
    const float* At(int x, int y) const { return rgba.data() + (size_t(y) * width + x) * 4; }
};

// The top-left width x height of OBS's canvas as last drawn, read back as
// floats (8-bit canvases as their stored values / 255).
LinearPicture ReadCanvas(int width, int height);
// OBS's canvas texture format (GS_RGBA, GS_RGBA16F, ...).
gs_color_format CanvasFormat();
