// libobs started headless in this process, as OBS Studio starts it: the
// OpenGL graphics module on the X display, the image source module and the
// built velvora-obs.so loaded as OBS loads plugin modules. Pictures come back
// through a texture render and a staging surface.
#pragma once
#include <obs.h>

#include <string>
#include <vector>

#include "host/picture.h"

// Starts libobs once for the process; false with a one-line reason.
bool StartObs(std::string* error);
void StopObs();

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

// Draws the source with its filters into a width x height texture and reads
// it back, top row first. Needs the graphics context (obs_enter_graphics).
Picture RenderSource(obs_source_t* source, uint32_t width, uint32_t height);
