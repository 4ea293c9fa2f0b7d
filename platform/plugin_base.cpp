/*
 * Gives the virtual operations their defaults, so an effect overrides only what it uses. Lifecycle
 * and connection calls answer success, while parameter writes and drawing answer failure until
 * overridden. Time, beat and sample rate are only stored, for the subclass to read.
 */
#include "platform/plugin_base.h"

FFResult CFFGLPlugin::InitGL(const FFGLViewportStruct*) { return FF_SUCCESS; }
FFResult CFFGLPlugin::DeInitGL() { return FF_SUCCESS; }
char* CFFGLPlugin::GetParameterDisplay(unsigned int) { return nullptr; }
FFResult CFFGLPlugin::SetFloatParameter(unsigned int, float) { return FF_FAIL; }
FFResult CFFGLPlugin::SetTextParameter(unsigned int, const char*) { return FF_FAIL; }
float CFFGLPlugin::GetFloatParameter(unsigned int) { return 0.f; }
char* CFFGLPlugin::GetTextParameter(unsigned int) { return nullptr; }
FFResult CFFGLPlugin::ProcessOpenGL(ProcessOpenGLStruct*) { return FF_FAIL; }

FFResult CFFGLPlugin::SetTime(double time) {
    hostTime_ = time;
    return FF_SUCCESS;
}

void CFFGLPlugin::SetBeatInfo(float bpm, float barPhase) {
    bpm_ = bpm;
    barPhase_ = barPhase;
}

void CFFGLPlugin::SetHostInfo(const char*, const char*) {}
void CFFGLPlugin::SetSampleRate(unsigned int sampleRate) { sampleRate_ = sampleRate; }

FFUInt32 CFFGLPlugin::GetInputStatus(FFUInt32 channel) {
    // Channels count from 0: with a maximum of 1, channel 0 is in use and channel 1 fails. With
    // the registry's initial maximum of 0, every channel fails.
    return channel < GetMaxInputs() ? FF_INPUT_IN_USE : FF_FAIL;
}

FFResult CFFGLPlugin::Connect() { return FF_SUCCESS; }
FFResult CFFGLPlugin::Disconnect() { return FF_SUCCESS; }
FFResult CFFGLPlugin::Resize(const FFGLViewportStruct*) { return FF_SUCCESS; }
