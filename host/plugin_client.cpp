/*
 * Talks to an FFGL plugin through one function, plugMain, which takes a request code, one FFMixed
 * word and an instance handle and answers with another word. Both ways of loading meet in Start,
 * which must fetch the information, initialise the plugin and read its parameters in that order;
 * the per-instance helpers then pack their arguments into FFGL structs and go through Call. A
 * failure once the entry point is being sought runs through Fail, which unloads again but keeps
 * the message. Log lines take a separate path into one record for the whole process.
 */
#include "host/plugin_client.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/shared_library.h"
#include "host/stderr_line.h"

namespace {

// One record serves all clients because the log callback carries no user pointer to tell them
// apart. The mutex guards both the lines and the echo flag.
struct LogRecord {
    std::mutex mutex;
    std::vector<std::string> lines;
    bool echo = true;
};

// Built on the first call, so the record exists whether the callback or one of the static methods
// gets here first.
LogRecord& Log() {
    static LogRecord record;
    return record;
}

// Copies the text, so the plugin may reuse its buffer afterwards. Trailing line breaks go:
// "ready\r\n" is kept as "ready", and a text of line breaks alone becomes an empty line.
void ReceiveLogLine(const char* text) {
    if (text == nullptr) return;
    LogRecord& log = Log();
    std::lock_guard<std::mutex> lock(log.mutex);
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Printing happens under the lock, so lines from several threads reach stderr in the order in
    // which they are recorded.
    if (log.echo) {
        EndOpenStderrLine();
        std::fprintf(stderr, "[plugin] %s\n", line.c_str());
    }
    log.lines.push_back(line);
}

FFMixed Mixed(FFUInt32 value) {
    FFMixed mixed;
    mixed.PointerValue = nullptr;  // the upper half of the word stays zero
    mixed.UIntValue = value;
    return mixed;
}

FFMixed Mixed(void* pointer) {
    FFMixed mixed;
    mixed.PointerValue = pointer;
    return mixed;
}

// Plugins answer a pointer or FF_FAIL in the same word.
bool IsPointerAnswer(FFMixed answer) { return answer.PointerValue != nullptr && answer.UIntValue != FF_FAIL; }

// The name fields of FFGL are 16 characters and need no terminator.
std::string FixedText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

std::vector<std::string> PluginClient::LogLines() {
    LogRecord& log = Log();
    std::lock_guard<std::mutex> lock(log.mutex);
    return log.lines;
}

void PluginClient::ClearLog() {
    LogRecord& log = Log();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.lines.clear();
}

void PluginClient::EchoLog(bool echo) {
    LogRecord& log = Log();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.echo = echo;
}

// Unload leaves error_ alone, so Error() still tells the reason once everything else is reset.
void PluginClient::Fail(const std::string& message) {
    error_ = message;
    Unload();
}

bool PluginClient::Load(const std::string& path) {
    // The previous plugin goes first, so a failed load leaves an empty client and not the old
    // plugin.
    Unload();
    error_.clear();
    std::string reason;
    // Stored in library_ before any lookup, so that Fail can close the library when a later step
    // goes wrong.
    library_ = OpenSharedLibrary(path, &reason);
    if (library_ == nullptr) {
        error_ = "cannot load plugin " + path + ": " + reason;
        return false;
    }
    auto main = reinterpret_cast<FFMainFunction>(SharedLibraryFunction(library_, "plugMain"));
    if (main == nullptr) {
        Fail("plugin " + path + " has no plugMain");
        return false;
    }
    // Optional in the standard: a plugin without it simply logs nothing.
    auto setLog = reinterpret_cast<FFSetLogCallbackFunction>(SharedLibraryFunction(library_, "SetLogCallback"));
    return Start(main, setLog, path);
}

// library_ stays null here, so Unload deinitialises the plugin but has no library to close.
bool PluginClient::LoadLinked(FFMainFunction main, FFSetLogCallbackFunction setLog) {
    Unload();
    error_.clear();
    return Start(main, setLog, "(linked)");
}

bool PluginClient::Start(FFMainFunction main, FFSetLogCallbackFunction setLog, const std::string& path) {
    main_ = main;
    // Registered before the first plugMain call, so lines logged while the plugin answers or
    // initialises are caught too.
    if (setLog != nullptr) setLog(&ReceiveLogLine);

    // The typed zero is needed: a bare 0 converts equally well to FFUInt32 and to void*, and the
    // overloaded call would be ambiguous.
    FFMixed info = Call(FF_GET_INFO, FFUInt32{0});
    if (!IsPointerAnswer(info)) {
        Fail("plugin " + path + " gives no plugin information");
        return false;
    }
    info_ = *static_cast<const PluginInfoStruct*>(info.PointerValue);
    FFMixed extended = Call(FF_GET_EXTENDED_INFO, FFUInt32{0});
    // Extended information is optional: without it the struct keeps the empty state that Unload
    // gave it.
    if (IsPointerAnswer(extended)) extendedInfo_ = *static_cast<const PluginExtendedInfoStruct*>(extended.PointerValue);

    if (Call(FF_INITIALISE_V2, nullptr).UIntValue != FF_SUCCESS) {
        Fail("plugin " + path + " refused to initialise");
        return false;
    }
    // Set before the parameters are read, so a bad table still ends in FF_DEINITIALISE when Fail
    // unloads.
    initialised_ = true;
    if (!ReadParams()) {
        Fail("plugin " + path + " gives an unreadable parameter table");
        return false;
    }
    return true;
}

// The order matters: main_ points into the library, so the plugin is deinitialised first and the
// library closed last. A plugin that never accepted initialisation gets no FF_DEINITIALISE, and a
// second call finds everything cleared and does nothing.
void PluginClient::Unload() {
    if (main_ != nullptr && initialised_) main_(FF_DEINITIALISE, Mixed(FFUInt32{0}), nullptr);
    initialised_ = false;
    main_ = nullptr;
    params_.clear();
    info_ = PluginInfoStruct{};
    extendedInfo_ = PluginExtendedInfoStruct{};
    if (library_ != nullptr) CloseSharedLibrary(library_);
    library_ = nullptr;
}

std::string PluginClient::Name() const { return FixedText(info_.PluginName, sizeof(info_.PluginName)); }

std::string PluginClient::UniqueId() const {
    return FixedText(info_.PluginUniqueID, sizeof(info_.PluginUniqueID));
}

// With no plugin loaded each request answers FF_FAIL, which the helpers turn into a null instance
// or an empty string without checks of their own.
FFMixed PluginClient::Call(FFUInt32 code, FFMixed input, FFInstanceID instance) const {
    if (main_ == nullptr) return Mixed(FF_FAIL);
    return main_(code, input, instance);
}

FFMixed PluginClient::Call(FFUInt32 code, FFUInt32 input, FFInstanceID instance) const {
    return Call(code, Mixed(input), instance);
}

FFMixed PluginClient::Call(FFUInt32 code, void* input, FFInstanceID instance) const {
    return Call(code, Mixed(input), instance);
}

FFUInt32 PluginClient::Capability(FFUInt32 capability) const {
    return Call(FF_GET_PLUGIN_CAPS, capability).UIntValue;
}

// Asks for a text through GetStringStruct, as hosts built on the FFGL SDK do:
// the plugin answers FF_SUCCESS and writes at most maxToWrite bytes without
// promising a terminator, so the buffer is zeroed first and keeps one byte
// beyond maxToWrite for the terminator. Longer texts arrive cut.
std::string PluginClient::ReadString(FFUInt32 code, FFUInt32 index) const {
    std::vector<char> buffer(kStringBufferSize + 1, '\0');
    GetStringStruct request{};
    request.parameterNumber = index;
    request.stringBuffer.address = buffer.data();
    request.stringBuffer.maxToWrite = kStringBufferSize;
    // A refusal reads as an empty text, so a plugin without display names or groups still loads.
    if (Call(code, &request).UIntValue != FF_SUCCESS) return std::string();
    return std::string(buffer.data(), strnlen(buffer.data(), kStringBufferSize));
}

// Fills params_ in index order, so position and index agree. On false the table may be half
// filled; Start then calls Fail, which empties it.
bool PluginClient::ReadParams() {
    params_.clear();
    FFUInt32 count = Call(FF_GET_NUM_PARAMETERS, FFUInt32{0}).UIntValue;
    // The upper bound stops a nonsense answer from driving a huge loop. Zero is valid and gives an
    // empty table.
    if (count == FF_FAIL || count > 4096) return false;
    for (FFUInt32 i = 0; i < count; ++i) {
        PluginParam param;
        param.index = i;
        FFMixed name = Call(FF_GET_PARAMETER_NAME, i);
        if (!IsPointerAnswer(name)) return false;
        // A name that uses all 16 characters has no terminator, so the length is limited here.
        param.name = FixedText(static_cast<const char*>(name.PointerValue), 16);
        param.displayName = ReadString(FF_GET_PARAM_DISPLAY_NAME, i);
        param.group = ReadString(FF_GET_PARAM_GROUP, i);
        param.type = Call(FF_GET_PARAMETER_TYPE, i).UIntValue;
        // The default of a text parameter is a string, not the bits of a float, so defaultValue
        // stays 0 for it.
        if (param.type != FF_TYPE_TEXT) param.defaultValue = BitsToFloat(Call(FF_GET_PARAMETER_DEFAULT, i).UIntValue);

        // The request starts as 0 to 1, so a plugin that reports success without writing a range
        // gives the same result as one that refuses.
        GetRangeStruct range{};
        range.parameterNumber = i;
        range.range.min = 0.f;
        range.range.max = 1.f;
        if (Call(FF_GET_RANGE, &range).UIntValue == FF_SUCCESS) {
            param.minimum = range.range.min;
            param.maximum = range.range.max;
        }

        if (param.type == FF_TYPE_OPTION) {
            FFUInt32 elements = Call(FF_GET_NUM_PARAMETER_ELEMENTS, i).UIntValue;
            if (elements == FF_FAIL || elements > 4096) return false;
            for (FFUInt32 e = 0; e < elements; ++e) {
                GetParameterElementNameStruct which{i, e};
                FFMixed label = Call(FF_GET_PARAMETER_ELEMENT_NAME, &which);
                // A missing label is stored as an empty string, not skipped, so elementNames[e]
                // and elementValues[e] keep describing the same element.
                param.elementNames.push_back(IsPointerAnswer(label) ? static_cast<const char*>(label.PointerValue)
                                                                    : std::string());
                GetParameterElementValueStruct valueOf{i, e};
                param.elementValues.push_back(BitsToFloat(Call(FF_GET_PARAMETER_ELEMENT_VALUE, &valueOf).UIntValue));
            }
        }
        params_.push_back(param);
    }
    return true;
}

// Two passes let a real name win over a display name: if parameter 0 is displayed as "Gain" and
// parameter 3 is named "Gain", the answer is 3.
int PluginClient::FindParam(const std::string& name) const {
    for (const PluginParam& param : params_)
        if (param.name == name) return static_cast<int>(param.index);
    for (const PluginParam& param : params_)
        if (param.displayName == name) return static_cast<int>(param.index);
    return -1;
}

// The word holds a non-const pointer, so the plugin gets a local copy that lives only for this
// call.
FFInstanceID PluginClient::Instantiate(const FFGLViewportStruct& viewport) const {
    FFGLViewportStruct copy = viewport;
    FFMixed answer = Call(FF_INSTANTIATE_GL, &copy);
    return IsPointerAnswer(answer) ? answer.PointerValue : nullptr;
}

FFResult PluginClient::Deinstantiate(FFInstanceID instance) const {
    return Call(FF_DEINSTANTIATE_GL, FFUInt32{0}, instance).UIntValue;
}

// The value travels as its bit pattern in the integer field: 1.0 is sent as 0x3F800000, not as the
// integer 1.
FFResult PluginClient::SetParam(FFInstanceID instance, FFUInt32 index, float value) const {
    SetParameterStruct set{};
    set.ParameterNumber = index;
    set.NewParameterValue = Mixed(FloatToBits(value));
    return Call(FF_SET_PARAMETER, &set, instance).UIntValue;
}

float PluginClient::GetParam(FFInstanceID instance, FFUInt32 index) const {
    return BitsToFloat(Call(FF_GET_PARAMETER, index, instance).UIntValue);
}

std::string PluginClient::DisplayText(FFInstanceID instance, FFUInt32 index) const {
    FFMixed text = Call(FF_GET_PARAMETER_DISPLAY, index, instance);
    return IsPointerAnswer(text) ? std::string(static_cast<const char*>(text.PointerValue)) : std::string();
}

FFResult PluginClient::SetTime(FFInstanceID instance, double seconds) const {
    double time = seconds;
    return Call(FF_SET_TIME, &time, instance).UIntValue;
}

// A null input sends zero textures and a null list, as an effect without inputs expects. The
// texture, its one-entry list and the frame are locals, so the plugin can use them only during the
// call.
FFResult PluginClient::Process(FFInstanceID instance, const FFGLTextureStruct* input, FFUInt32 hostFramebuffer) const {
    FFGLTextureStruct texture{};
    FFGLTextureStruct* inputs[1] = {&texture};
    ProcessOpenGLStruct frame{};
    frame.HostFBO = hostFramebuffer;
    if (input != nullptr) {
        texture = *input;
        frame.numInputTextures = 1;
        frame.inputTextures = inputs;
    }
    return Call(FF_PROCESS_OPENGL, &frame, instance).UIntValue;
}
