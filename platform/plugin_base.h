// The base of an FFGL effect instance: the virtual operations the plugMain
// dispatcher calls, in the order hosts' instances expect them.
#pragma once
#include "platform/ffgl_abi.h"
#include "platform/plugin_manager.h"

// Joins the inherited parameter registry to the calls made on a running instance. A subclass
// registers its parameters and input counts through the inherited setters and overrides the
// operations it supports. Time, tempo and sample rate arrive through their own setters and wait in
// protected fields until the subclass reads them.
class CFFGLPlugin : public CFFGLPluginManager {
public:
    explicit CFFGLPlugin(bool supportTopLeftTextureOrientation)
        : topLeftTextureOrientation_(supportTopLeftTextureOrientation) {}
    virtual ~CFFGLPlugin() = default;

    // Declaration order fixes the vtable: inserting or moving a virtual shifts the entries behind
    // it for callers built against the former order.
    virtual FFResult InitGL(const FFGLViewportStruct* viewport);
    virtual FFResult DeInitGL();
    virtual char* GetParameterDisplay(unsigned int index);
    virtual FFResult SetFloatParameter(unsigned int index, float value);
    virtual FFResult SetTextParameter(unsigned int index, const char* text);
    virtual float GetFloatParameter(unsigned int index);
    virtual char* GetTextParameter(unsigned int index);
    virtual FFResult ProcessOpenGL(ProcessOpenGLStruct* frame);
    virtual FFResult SetTime(double time);

    virtual void SetBeatInfo(float bpm, float barPhase);
    virtual void SetHostInfo(const char* name, const char* version);
    virtual void SetSampleRate(unsigned int sampleRate);
    virtual FFUInt32 GetInputStatus(FFUInt32 channel);
    virtual FFResult Connect();
    virtual FFResult Disconnect();
    virtual FFResult Resize(const FFGLViewportStruct* viewport);

    bool TopLeftTextureOrientation() const { return topLeftTextureOrientation_; }

protected:
    // These initial values are what a subclass reads until the host reports its own.
    double hostTime_ = 0.0;
    float bpm_ = 120.f;
    float barPhase_ = 0.f;
    unsigned int sampleRate_ = 44100;

private:
    bool topLeftTextureOrientation_;
};
