// The FFGL 2.1 binary interface between a host and a plugin library: function
// codes, result codes, parameter types, capabilities and the records passed
// through plugMain. Shared by our plugin and by our command-line host, so both
// sides agree on every layout by construction.
#pragma once

#include <cstdint>

typedef uint32_t FFUInt32;
typedef FFUInt32 FFResult;
typedef void* FFInstanceID;

// The single argument and result word of plugMain: a 32-bit value or a pointer.
typedef union FFMixed {
    FFUInt32 UIntValue;
    void* PointerValue;
} FFMixed;

typedef FFMixed (*FFMainFunction)(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID);
typedef void (*FFLogFunction)(const char* text);
typedef void (*FFSetLogCallbackFunction)(FFLogFunction callback);

constexpr FFUInt32 FF_SUCCESS = 0;
constexpr FFUInt32 FF_FAIL = 0xFFFFFFFFu;
constexpr FFUInt32 FF_TRUE = 1;
constexpr FFUInt32 FF_FALSE = 0;
constexpr FFUInt32 FF_SUPPORTED = 1;
constexpr FFUInt32 FF_UNSUPPORTED = 0;

// Function codes.
constexpr FFUInt32 FF_GET_INFO = 0;
constexpr FFUInt32 FF_DEINITIALISE = 2;
constexpr FFUInt32 FF_GET_NUM_PARAMETERS = 4;
constexpr FFUInt32 FF_GET_PARAMETER_NAME = 5;
constexpr FFUInt32 FF_GET_PARAMETER_DEFAULT = 6;
constexpr FFUInt32 FF_GET_PARAMETER_DISPLAY = 7;
constexpr FFUInt32 FF_SET_PARAMETER = 8;
constexpr FFUInt32 FF_GET_PARAMETER = 9;
constexpr FFUInt32 FF_GET_PLUGIN_CAPS = 10;
constexpr FFUInt32 FF_GET_EXTENDED_INFO = 13;
constexpr FFUInt32 FF_GET_PARAMETER_TYPE = 15;
constexpr FFUInt32 FF_GET_INPUT_STATUS = 16;
constexpr FFUInt32 FF_PROCESS_OPENGL = 17;
constexpr FFUInt32 FF_INSTANTIATE_GL = 18;
constexpr FFUInt32 FF_DEINSTANTIATE_GL = 19;
constexpr FFUInt32 FF_SET_TIME = 20;
constexpr FFUInt32 FF_CONNECT = 21;
constexpr FFUInt32 FF_DISCONNECT = 22;
constexpr FFUInt32 FF_RESIZE = 23;
constexpr FFUInt32 FF_GET_NUM_PARAMETER_ELEMENTS = 31;
constexpr FFUInt32 FF_GET_PARAMETER_USAGE = 32;
constexpr FFUInt32 FF_GET_PLUGIN_SHORT_NAME = 33;
constexpr FFUInt32 FF_INITIALISE_V2 = 34;
constexpr FFUInt32 FF_GET_PARAMETER_ELEMENT_NAME = 35;
constexpr FFUInt32 FF_GET_PARAMETER_ELEMENT_VALUE = 36;
constexpr FFUInt32 FF_SET_BEATINFO = 38;
constexpr FFUInt32 FF_SET_HOSTINFO = 39;
constexpr FFUInt32 FF_SET_SAMPLERATE = 40;
constexpr FFUInt32 FF_GET_RANGE = 41;
constexpr FFUInt32 FF_GET_PARAM_GROUP = 50;
constexpr FFUInt32 FF_GET_PARAM_DISPLAY_NAME = 51;

// Plugin types.
constexpr FFUInt32 FF_EFFECT = 0;
constexpr FFUInt32 FF_SOURCE = 1;
constexpr FFUInt32 FF_MIXER = 2;

// Capabilities asked with FF_GET_PLUGIN_CAPS.
constexpr FFUInt32 FF_CAP_PROCESS_OPENGL = 4;
constexpr FFUInt32 FF_CAP_SET_TIME = 5;
constexpr FFUInt32 FF_CAP_MINIMUM_INPUT_FRAMES = 10;
constexpr FFUInt32 FF_CAP_MAXIMUM_INPUT_FRAMES = 11;
constexpr FFUInt32 FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION = 16;

// Parameter types.
constexpr FFUInt32 FF_TYPE_BOOLEAN = 0;
constexpr FFUInt32 FF_TYPE_EVENT = 1;
constexpr FFUInt32 FF_TYPE_STANDARD = 10;
constexpr FFUInt32 FF_TYPE_OPTION = 11;
constexpr FFUInt32 FF_TYPE_INTEGER = 13;
constexpr FFUInt32 FF_TYPE_TEXT = 100;

constexpr FFUInt32 FF_INPUT_NOT_IN_USE = 0;
constexpr FFUInt32 FF_INPUT_IN_USE = 1;
constexpr FFUInt32 FF_USAGE_STANDARD = 0;

struct PluginInfoStruct {
    FFUInt32 APIMajorVersion;
    FFUInt32 APIMinorVersion;
    char PluginUniqueID[4];
    char PluginName[16];
    FFUInt32 PluginType;
};

struct PluginExtendedInfoStruct {
    FFUInt32 PluginMajorVersion;
    FFUInt32 PluginMinorVersion;
    const char* Description;
    const char* About;
    FFUInt32 FreeFrameExtendedDataSize;
    void* FreeFrameExtendedDataBlock;
};

struct SetParameterStruct {
    FFUInt32 ParameterNumber;
    FFMixed NewParameterValue;
};

struct GetParameterElementNameStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
};

struct GetParameterElementValueStruct {
    FFUInt32 ParameterNumber;
    FFUInt32 ElementNumber;
};

struct RangeStruct {
    float min;
    float max;
};

struct GetRangeStruct {
    FFUInt32 parameterNumber;
    RangeStruct range;
};

struct StringBufferStruct {
    char* address;
    FFUInt32 maxToWrite;  // bytes the plugin may write; a text that fills them has no terminator
};

struct GetStringStruct {
    FFUInt32 parameterNumber;
    StringBufferStruct stringBuffer;
};

struct SetBeatinfoStruct {
    float bpm;
    float barPhase;
};

struct SetHostinfoStruct {
    const char* name;
    const char* version;
};

struct FFGLViewportStruct {
    FFUInt32 x, y, width, height;
};

struct FFGLTextureStruct {
    FFUInt32 Width, Height;
    FFUInt32 HardwareWidth, HardwareHeight;
    FFUInt32 Handle;
};

struct ProcessOpenGLStruct {
    FFUInt32 numInputTextures;
    FFGLTextureStruct** inputTextures;
    FFUInt32 HostFBO;
};

// The layouts a 64-bit host compiled by any compiler expects, on Linux (LP64)
// and Windows (LLP64) alike: only fixed-width integers, floats and pointers,
// so both data models give the same offsets. There is one calling convention
// on x86-64 Windows (__stdcall and __cdecl both mean it), so plugMain needs no
// annotation; an 8-byte FFMixed comes back in a register on both systems.
static_assert(sizeof(FFMixed) == 8, "FFMixed is one 64-bit word");
static_assert(sizeof(PluginInfoStruct) == 32, "PluginInfoStruct layout");
static_assert(sizeof(PluginExtendedInfoStruct) == 40, "PluginExtendedInfoStruct layout");
static_assert(sizeof(SetParameterStruct) == 16, "SetParameterStruct layout");
static_assert(sizeof(GetStringStruct) == 24, "GetStringStruct layout");
static_assert(sizeof(FFGLTextureStruct) == 20, "FFGLTextureStruct layout");
static_assert(sizeof(ProcessOpenGLStruct) == 24, "ProcessOpenGLStruct layout");

// Floats travel through FFMixed as their bit pattern.
inline FFUInt32 FloatToBits(float value) {
    union { float f; FFUInt32 u; } pun;
    pun.f = value;
    return pun.u;
}

inline float BitsToFloat(FFUInt32 bits) {
    union { float f; FFUInt32 u; } pun;
    pun.u = bits;
    return pun.f;
}
