// plugMain: the one entry point an FFGL host calls. Every argument a host can
// get wrong (null pointers, unknown instances, indices out of range) answers
// FF_FAIL or a neutral value; nothing here may crash the host.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/ffgl_abi.h"
#include "platform/plugin_base.h"
#include "platform/plugin_info.h"
#include "platform/current_context.h"
#include "platform/gl_loader.h"
#include "platform/never_destroyed.h"
#include "plugin/face_records.h"
#include "plugin/plugin_identity.h"

namespace {

// Global queries (parameter names, defaults, ranges) are answered from a
// prototype instance that is never given a GL context. It goes with
// FF_DEINITIALISE, or when the library unloads if the host never says so.
struct PrototypeHolder {
    // Owned here and left out of the instance set, so its address does not work as an instance ID.
    // It stays null until the first query that needs it.
    CFFGLPlugin* plugin = nullptr;
    // Runs at static destruction. After FF_DEINITIALISE the pointer is already null, and deleting
    // null does nothing.
    ~PrototypeHolder() { delete plugin; }
};
PrototypeHolder gPrototype;

// Guards the instance set, which is read by LiveInstance and changed by InstantiateGL and
// DeinstantiateGL. Each holds it only around the set access, not while the plugin sets up, draws
// or releases its GL objects.
std::mutex gInstancesLock;
// Built on first use and kept past static destruction, so a host that releases an instance while
// the library unloads still finds a working set.
std::set<CFFGLPlugin*>& Instances() {
    static NeverDestroyed<std::set<CFFGLPlugin*>> instances;
    return instances.Get();
}

// The pointer member is cleared first because it is wider than the 32-bit code on 64-bit
// platforms. Without that, the upper half of the answer would hold leftover bytes.
FFMixed Fail() {
    FFMixed result;
    result.PointerValue = nullptr;
    result.UIntValue = FF_FAIL;
    return result;
}

// Clears the pointer member before the value goes in, as Fail does, so a host that reads the whole
// union sees no stray upper bytes.
FFMixed UInt(FFUInt32 value) {
    FFMixed result;
    result.PointerValue = nullptr;
    result.UIntValue = value;
    return result;
}

// The union has only a non-const pointer, hence the cast. No copy is made: the host reads the
// plugin's own memory and does not take ownership of it.
FFMixed Pointer(const void* pointer) {
    FFMixed result;
    result.PointerValue = const_cast<void*>(pointer);
    return result;
}

// Floats travel as their bit pattern in the integer member, not as a converted number: 0.5 goes
// out as 0x3F000000, and a host that read it as an integer would see 1056964608.
FFMixed Float(float value) { return UInt(FloatToBits(value)); }

// Made on demand, so a host may ask about parameters before it sends FF_INITIALISE_V2. If the
// factory returns null, nothing is stored and the next query tries again. InitGL is not called on
// it.
CFFGLPlugin* Prototype() {
    const CFFGLPluginInfo* info = &PluginIdentity();
    if (gPrototype.plugin == nullptr && info != nullptr) gPrototype.plugin = info->Create();
    return gPrototype.plugin;
}

// Null covers both a missing prototype and an index for which the plugin has no parameter, so
// callers need one check for the two.
const ParamInfo* PrototypeParam(FFUInt32 index) {
    CFFGLPlugin* prototype = Prototype();
    return prototype != nullptr ? prototype->GetParamInfo(index) : nullptr;
}

// Turns a host's ID into a plugin only if that address is registered. The ID is compared as an
// address and not dereferenced, so a made-up value or one already released gives null instead of a
// read through a bad pointer.
CFFGLPlugin* LiveInstance(FFInstanceID id) {
    if (id == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(gInstancesLock);
    auto* plugin = static_cast<CFFGLPlugin*>(id);
    return Instances().count(plugin) != 0 ? plugin : nullptr;
}

// Hosts hand over maxToWrite bytes and expect FF_SUCCESS. At most that many
// bytes are written: a text that fills the buffer gets no terminator (hosts
// zero their buffers first), a shorter one gets its terminator inside it.
FFMixed CopyString(const std::string& text, const GetStringStruct* request) {
    // Only a missing request or buffer fails. A buffer of zero bytes succeeds with nothing
    // written.
    if (request == nullptr || request->stringBuffer.address == nullptr) return Fail();
    const size_t room = request->stringBuffer.maxToWrite;
    // With the text "Mask" and 16 bytes of room, 4 bytes are copied and the terminator goes to
    // index 4. With 4 bytes of room the text fills the buffer and no terminator follows; with 2,
    // the host gets "Ma".
    const size_t count = std::min(text.size(), room);
    std::memcpy(request->stringBuffer.address, text.data(), count);
    if (count < room) request->stringBuffer.address[count] = 0;
    return UInt(FF_SUCCESS);
}

// Builds an instance in a fixed order: check the context, load the entry points, create, set
// defaults, set up GL, register. The host learns the ID only after the last step, so no failure
// before it leaves a registered instance behind.
FFMixed InstantiateGL(const FFGLViewportStruct* viewport) {
    const CFFGLPluginInfo* info = &PluginIdentity();
    // The context is checked before LoadGLOnce because that load is tried once per process. A
    // first attempt without a context would fail and stay failed for later instances too.
    if (viewport == nullptr || info == nullptr || CurrentGLContext() == nullptr) return Fail();
    // Without every entry point no instance can draw; nothing is made.
    if (!LoadGLOnce()) return Fail();
    CFFGLPlugin* plugin = info->Create();
    if (plugin == nullptr) return Fail();
    // Defaults go in before InitGL, so the setup already runs with the values a host was told in
    // FF_GET_PARAMETER_DEFAULT.
    for (FFUInt32 i = 0; i < plugin->GetNumParams(); ++i) {
        const ParamInfo* param = plugin->GetParamInfo(i);
        // Text parameters are passed over because defaultValue is a number; they keep whatever
        // text the plugin gave them on creation.
        if (param != nullptr && param->type != FF_TYPE_TEXT) plugin->SetFloatParameter(i, param->defaultValue);
    }
    // A failed GL setup has released what it made.
    if (plugin->InitGL(viewport) != FF_SUCCESS) {
        // The plugin is not in the set yet, so deleting it is enough and there is nothing to
        // erase.
        delete plugin;
        return Fail();
    }
    std::lock_guard<std::mutex> lock(gInstancesLock);
    Instances().insert(plugin);
    // The plugin's address is the instance ID. The host hands it back with later calls, where
    // LiveInstance looks it up.
    return Pointer(plugin);
}

// Releases an instance the host is done with. A second call with the same ID finds nothing in the
// set and fails instead of deleting twice.
FFMixed DeinstantiateGL(FFInstanceID id) {
    CFFGLPlugin* plugin = LiveInstance(id);
    if (plugin == nullptr) return Fail();
    {
        // The ID leaves the set before teardown starts, so a lookup made from here on no longer
        // finds a plugin that is being taken apart. The inner scope drops the lock before the GL
        // work.
        std::lock_guard<std::mutex> lock(gInstancesLock);
        Instances().erase(plugin);
    }
    // GL objects are released before the plugin object goes, while its members still hold their
    // names. This needs the context current.
    plugin->DeInitGL();
    delete plugin;
    return UInt(FF_SUCCESS);
}

// The parameter's type decides which union member is read: the pointer for text, the 32 bits of a
// float otherwise. Reading the wrong one would take a number for an address.
FFMixed SetParameter(CFFGLPlugin* plugin, const SetParameterStruct* request) {
    if (plugin == nullptr || request == nullptr) return Fail();
    const ParamInfo* param = plugin->GetParamInfo(request->ParameterNumber);
    if (param != nullptr && param->type == FF_TYPE_TEXT)
        return UInt(plugin->SetTextParameter(request->ParameterNumber,
                                             static_cast<const char*>(request->NewParameterValue.PointerValue)));
    // An index without parameter info also comes here, and the plugin's own return code becomes
    // the answer. The bits are reinterpreted, not converted: 0x3F800000 is 1.0.
    return UInt(plugin->SetFloatParameter(request->ParameterNumber, BitsToFloat(request->NewParameterValue.UIntValue)));
}

// The counterpart of SetParameter: text goes out as a pointer to the plugin's string, anything
// else as float bits.
FFMixed GetParameter(CFFGLPlugin* plugin, FFUInt32 index) {
    if (plugin == nullptr) return Fail();
    const ParamInfo* param = plugin->GetParamInfo(index);
    if (param != nullptr && param->type == FF_TYPE_TEXT) return Pointer(plugin->GetTextParameter(index));
    return Float(plugin->GetFloatParameter(index));
}

// Processing and time support are answered without the prototype. The input counts need it and
// fail without one, while the orientation question falls back to unsupported.
FFMixed PluginCaps(FFUInt32 capability) {
    CFFGLPlugin* prototype = Prototype();
    switch (capability) {
        case FF_CAP_PROCESS_OPENGL:
        case FF_CAP_SET_TIME:
            return UInt(FF_SUPPORTED);
        case FF_CAP_MINIMUM_INPUT_FRAMES:
            return prototype != nullptr ? UInt(prototype->GetMinInputs()) : Fail();
        case FF_CAP_MAXIMUM_INPUT_FRAMES:
            return prototype != nullptr ? UInt(prototype->GetMaxInputs()) : Fail();
        case FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION:
            return UInt(prototype != nullptr && prototype->TopLeftTextureOrientation() ? FF_SUPPORTED
                                                                                        : FF_UNSUPPORTED);
        // A capability not listed here is a valid question with the answer no, so it gives
        // FF_UNSUPPORTED, not FF_FAIL.
        default:
            return UInt(FF_UNSUPPORTED);
    }
}

const ParamElement* Element(FFUInt32 index, FFUInt32 element) {
    const ParamInfo* param = PrototypeParam(index);
    // Both numbers come from the host. The element index is unsigned, so one comparison covers its
    // whole range, and a parameter with no elements rejects even index 0.
    if (param == nullptr || element >= param->elements.size()) return nullptr;
    return &param->elements[element];
}

// Answers what needs no instance: the plugin record for identity, the prototype for parameters.
// Names are returned as pointers into those objects, so prototype strings last no longer than the
// prototype, which FF_DEINITIALISE deletes.
FFMixed GlobalCall(FFUInt32 code, FFMixed input) {
    const CFFGLPluginInfo* info = &PluginIdentity();
    switch (code) {
        case FF_GET_INFO:
            return info != nullptr ? Pointer(info->Info()) : Fail();
        case FF_GET_EXTENDED_INFO:
            return info != nullptr ? Pointer(info->ExtendedInfo()) : Fail();
        case FF_GET_PLUGIN_SHORT_NAME:
            return info != nullptr ? Pointer(info->ShortName()) : Fail();
        case FF_INITIALISE_V2:
            return Prototype() != nullptr ? UInt(FF_SUCCESS) : Fail();
        case FF_DEINITIALISE:
            delete gPrototype.plugin;
            // Cleared so that the holder's destructor does not delete it again, and so that a
            // later query builds a new prototype.
            gPrototype.plugin = nullptr;
            return UInt(FF_SUCCESS);
        case FF_GET_PLUGIN_CAPS:
            return PluginCaps(input.UIntValue);
        case FF_GET_NUM_PARAMETERS:
            return Prototype() != nullptr ? UInt(Prototype()->GetNumParams()) : Fail();
        case FF_GET_PARAMETER_NAME: {
            const ParamInfo* param = PrototypeParam(input.UIntValue);
            return param != nullptr ? Pointer(param->name.c_str()) : Fail();
        }
        case FF_GET_PARAMETER_DEFAULT: {
            const ParamInfo* param = PrototypeParam(input.UIntValue);
            if (param == nullptr) return Fail();
            // The numeric default means nothing for text, so the host gets a null pointer there,
            // which differs from the FF_FAIL of an unknown index.
            return param->type == FF_TYPE_TEXT ? Pointer(nullptr) : Float(param->defaultValue);
        }
        case FF_GET_PARAMETER_TYPE: {
            const ParamInfo* param = PrototypeParam(input.UIntValue);
            return param != nullptr ? UInt(param->type) : Fail();
        }
        case FF_GET_PARAMETER_USAGE:
            // The lookup only checks the index; every known parameter has the standard usage.
            return PrototypeParam(input.UIntValue) != nullptr ? UInt(FF_USAGE_STANDARD) : Fail();
        case FF_GET_NUM_PARAMETER_ELEMENTS: {
            const ParamInfo* param = PrototypeParam(input.UIntValue);
            // A parameter without elements answers 0, which a host can tell apart from the FF_FAIL
            // of an unknown index.
            return param != nullptr ? UInt(static_cast<FFUInt32>(param->elements.size())) : Fail();
        }
        case FF_GET_PARAMETER_ELEMENT_NAME: {
            auto* request = static_cast<const GetParameterElementNameStruct*>(input.PointerValue);
            const ParamElement* element = request ? Element(request->ParameterNumber, request->ElementNumber) : nullptr;
            return element != nullptr ? Pointer(element->name.c_str()) : Fail();
        }
        case FF_GET_PARAMETER_ELEMENT_VALUE: {
            auto* request = static_cast<const GetParameterElementValueStruct*>(input.PointerValue);
            const ParamElement* element = request ? Element(request->ParameterNumber, request->ElementNumber) : nullptr;
            return element != nullptr ? Float(element->value) : Fail();
        }
        case FF_GET_RANGE: {
            // Not const, unlike the other requests here: the range is written back into the host's
            // own struct and the return value only reports success.
            auto* request = static_cast<GetRangeStruct*>(input.PointerValue);
            const ParamInfo* param = request ? PrototypeParam(request->parameterNumber) : nullptr;
            if (param == nullptr) return Fail();
            request->range = param->range;
            return UInt(FF_SUCCESS);
        }
        case FF_GET_PARAM_GROUP: {
            auto* request = static_cast<const GetStringStruct*>(input.PointerValue);
            const ParamInfo* param = request ? PrototypeParam(request->parameterNumber) : nullptr;
            return param != nullptr ? CopyString(param->group, request) : Fail();
        }
        case FF_GET_PARAM_DISPLAY_NAME: {
            auto* request = static_cast<const GetStringStruct*>(input.PointerValue);
            const ParamInfo* param = request ? PrototypeParam(request->parameterNumber) : nullptr;
            return param != nullptr ? CopyString(param->displayName, request) : Fail();
        }
        // Handled as a global call because no instance ID exists before it succeeds.
        case FF_INSTANTIATE_GL:
            return InstantiateGL(static_cast<const FFGLViewportStruct*>(input.PointerValue));
        default:
            return Fail();
    }
}

// Expects a plugin that LiveInstance has just confirmed, so it checks only the input pointers.
// Each struct the host passes by address is tested before it is read.
FFMixed InstanceCall(FFUInt32 code, FFMixed input, CFFGLPlugin* plugin) {
    switch (code) {
        case FF_DEINSTANTIATE_GL:
            // Looks the plugin up again by its ID. After this call the pointer is dead, so nothing
            // may use it on the way out.
            return DeinstantiateGL(plugin);
        case FF_PROCESS_OPENGL: {
            auto* frame = static_cast<ProcessOpenGLStruct*>(input.PointerValue);
            return frame != nullptr ? UInt(plugin->ProcessOpenGL(frame)) : Fail();
        }
        case FF_SET_TIME: {
            auto* time = static_cast<const double*>(input.PointerValue);
            // The time arrives as the address of a double. Null fails and leaves the plugin's time
            // as it was, instead of setting it to zero.
            return time != nullptr ? UInt(plugin->SetTime(*time)) : Fail();
        }
        case FF_SET_PARAMETER:
            return SetParameter(plugin, static_cast<const SetParameterStruct*>(input.PointerValue));
        case FF_GET_PARAMETER:
            return GetParameter(plugin, input.UIntValue);
        case FF_GET_PARAMETER_DISPLAY:
            return Pointer(plugin->GetParameterDisplay(input.UIntValue));
        case FF_GET_INPUT_STATUS:
            return UInt(plugin->GetInputStatus(input.UIntValue));
        case FF_CONNECT:
            return UInt(plugin->Connect());
        case FF_DISCONNECT:
            return UInt(plugin->Disconnect());
        case FF_RESIZE: {
            auto* viewport = static_cast<const FFGLViewportStruct*>(input.PointerValue);
            return viewport != nullptr ? UInt(plugin->Resize(viewport)) : Fail();
        }
        case FF_SET_BEATINFO: {
            auto* beat = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
            if (beat == nullptr) return Fail();
            plugin->SetBeatInfo(beat->bpm, beat->barPhase);
            return UInt(FF_SUCCESS);
        }
        case FF_SET_HOSTINFO: {
            auto* host = static_cast<const SetHostinfoStruct*>(input.PointerValue);
            if (host == nullptr) return Fail();
            plugin->SetHostInfo(host->name, host->version);
            return UInt(FF_SUCCESS);
        }
        case FF_SET_SAMPLERATE:
            plugin->SetSampleRate(input.UIntValue);
            return UInt(FF_SUCCESS);
        // Same request as in GlobalCall, but read from this instance's own parameters, so a
        // display name that changed on the instance is the one reported.
        case FF_GET_PARAM_DISPLAY_NAME: {
            auto* request = static_cast<const GetStringStruct*>(input.PointerValue);
            const ParamInfo* param = request ? plugin->GetParamInfo(request->parameterNumber) : nullptr;
            return param != nullptr ? CopyString(param->displayName, request) : Fail();
        }
        case kFaceRecordsCode:
            return WriteFaceRecords(plugin, static_cast<FaceRecords*>(input.PointerValue)) ? UInt(FF_SUCCESS)
                                                                                            : Fail();
        default:
            return GlobalCall(code, input);
    }
}

// Lists the codes that make no sense without a live instance. A new case in InstanceCall must be
// added here too; otherwise plugMain sends it to GlobalCall, which answers FF_FAIL.
bool IsInstanceCode(FFUInt32 code) {
    switch (code) {
        case FF_DEINSTANTIATE_GL:
        case FF_PROCESS_OPENGL:
        case FF_SET_TIME:
        case FF_SET_PARAMETER:
        case FF_GET_PARAMETER:
        case FF_GET_PARAMETER_DISPLAY:
        case FF_GET_INPUT_STATUS:
        case FF_CONNECT:
        case FF_DISCONNECT:
        case FF_RESIZE:
        case FF_SET_BEATINFO:
        case FF_SET_HOSTINFO:
        case FF_SET_SAMPLERATE:
        case kFaceRecordsCode:
            return true;
        default:
            return false;
    }
}

}  // namespace

// C linkage keeps the name unmangled and default visibility keeps it exported even when the build
// hides symbols, so a host can find it by name.
extern "C" __attribute__((visibility("default"))) FFMixed plugMain(FFUInt32 functionCode, FFMixed inputValue,
                                                                   FFInstanceID instanceID) {
    if (IsInstanceCode(functionCode)) {
        CFFGLPlugin* plugin = LiveInstance(instanceID);
        // An unknown or released ID ends here with FF_FAIL. It must not fall through to the global
        // answers, which know nothing of these codes.
        return plugin != nullptr ? InstanceCall(functionCode, inputValue, plugin) : Fail();
    }
    // Display names can be asked with or without an instance. If the ID is not live, the question
    // falls through and the prototype answers it.
    if (instanceID != nullptr && functionCode == FF_GET_PARAM_DISPLAY_NAME) {
        CFFGLPlugin* plugin = LiveInstance(instanceID);
        if (plugin != nullptr) return InstanceCall(functionCode, inputValue, plugin);
    }
    return GlobalCall(functionCode, inputValue);
}
