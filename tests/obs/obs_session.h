// libobs started headless in this process, as OBS Studio starts it: the
// OpenGL graphics module on the X display, and the modules found where OBS
// Studio looks for them (libobs's own paths and the user plugin folder under
// the config path, from XDG_CONFIG_HOME or HOME), loaded as OBS loads them.
// Pictures come back through a texture render and a staging surface.
#pragma once
#include <obs.h>

#include <string>
#include <vector>

#include "host/picture.h"

// Starts libobs once for the process; false with a one-line reason.
bool StartObs(std::string* error);
void StopObs();

// OBS's canvas, 640 x 360, in the given output format and colour space, as
// OBS Studio's video settings set it: an HDR colour space (PQ, HLG) makes it
// 16-bit float extended linear, a 10-bit format 16-bit float sRGB.
bool ResetCanvas(video_format format, video_colorspace colorspace, std::string* error);

// Every line logged through OBS's log since the last call, oldest first.
std::vector<std::string> TakeObsLogLines();

// An image source showing the picture file, without filters; released by the caller.
obs_source_t* CreateImageSource(const std::string& path);
// A Velvora filter with the given settings (nullptr: defaults); released by the caller.
obs_source_t* CreateVelvoraFilter(obs_data_t* settings);

// Returns after OBS's video thread has ticked every source at least once:
// settings given to obs_source_update are applied by then, and released
// sources destroyed.
void WaitForVideoTick();
// Returns after OBS's video thread has run at least that many frames.
void WaitForVideoFrames(int frames);

// Draws the source with its filters into a width x height texture and reads
// it back, top row first. Needs the graphics context (obs_enter_graphics).
Picture RenderSource(obs_source_t* source, uint32_t width, uint32_t height);
