/*
 * Fills the identity records once, in the constructor, so that later queries only hand out
 * pointers to them. Names are copied into fixed fields; the description and about texts are kept
 * as pointers and must outlive the object.
 */
#include "platform/plugin_info.h"

#include <algorithm>
#include <cstring>

namespace {

// Fixed-size identity fields: copied without a terminator inside the field.
void CopyField(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    // A 20-character name fills the 16-byte field with its first 16 and no zero; a 7-character one
    // is followed by nine zeros.
    std::memcpy(field, text, std::min(size, std::strlen(text)));
}
}  // namespace

CFFGLPluginInfo::CFFGLPluginInfo(PluginFactory factory, const char* uniqueId, const char* name, FFUInt32 apiMajor,
                                 FFUInt32 apiMinor, FFUInt32 pluginMajor, FFUInt32 pluginMinor, FFUInt32 type,
                                 const char* description, const char* about)
    : factory_(factory) {
    info_.APIMajorVersion = apiMajor;
    info_.APIMinorVersion = apiMinor;
    CopyField(info_.PluginUniqueID, sizeof(info_.PluginUniqueID), uniqueId);
    CopyField(info_.PluginName, sizeof(info_.PluginName), name);
    info_.PluginType = type;
    extended_.PluginMajorVersion = pluginMajor;
    extended_.PluginMinorVersion = pluginMinor;
    extended_.Description = description;
    extended_.About = about;
    extended_.FreeFrameExtendedDataSize = 0;
    extended_.FreeFrameExtendedDataBlock = nullptr;
    CopyField(shortName_, 16, name);
    // The 17th byte ends the string even when the name fills the other 16.
    shortName_[16] = 0;
}

