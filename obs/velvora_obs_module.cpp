// velvora-obs.so: the effect as an OBS Studio video filter ("Velvora" in a
// source's Filters), with the FFGL plugin's parameters as its properties.
#include <obs-module.h>

#include <cstring>

#include "obs/filter_properties.h"
#include "obs/velvora_filter.h"
#include "plugin/host_log.h"

OBS_DECLARE_MODULE()

namespace {

// The effect's log lines go into OBS's log; failures as warnings.
void ObsLog(const char* text) {
    // Severity comes from the wording: a text holding "failed", "FAILED" or "missing" is a
    // failure, so "missing OpenGL entry point glClear" goes out as a warning. The match is
    // case-sensitive, and rewording a message can change its level.
    const bool failure = std::strstr(text, "failed") != nullptr || std::strstr(text, "FAILED") != nullptr ||
                         std::strstr(text, "missing") != nullptr;
    // The text goes through "%s" so that a percent sign inside a message is not read as a format.
    blog(failure ? LOG_WARNING : LOG_INFO, "%s", text);
}

const char* FilterName(void*) { return "Velvora"; }

// The returned pointer is the data OBS hands back to the callbacks below; the filter lives until
// DestroyFilter deletes it.
void* CreateFilter(obs_data_t* settings, obs_source_t* context) { return new VelvoraFilter(context, settings); }

void DestroyFilter(void* data) { delete static_cast<VelvoraFilter*>(data); }

void UpdateFilter(void* data, obs_data_t* settings) { static_cast<VelvoraFilter*>(data)->Update(settings); }

void RenderFilter(void* data, gs_effect_t*) { static_cast<VelvoraFilter*>(data)->Render(); }

gs_color_space FilterColorSpace(void* data, size_t, const gs_color_space*) {
    return static_cast<VelvoraFilter*>(data)->ColorSpace();
}

// Built without looking at an instance, so the list does not depend on a filter's state. OBS takes
// ownership of the returned object.
obs_properties_t* FilterProperties(void*) {
    obs_properties_t* properties = obs_properties_create();
    AddParameterProperties(properties);
    return properties;
}

void FilterDefaults(obs_data_t* settings) { SetParameterDefaults(settings); }

obs_source_info FilterInfo() {
    // Zeroed first: callbacks left unset stay null, which OBS reads as not provided.
    obs_source_info info = {};
    info.id = "velvora_filter";
    info.type = OBS_SOURCE_TYPE_FILTER;
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_SRGB;
    info.get_name = FilterName;
    info.create = CreateFilter;
    info.destroy = DestroyFilter;
    info.update = UpdateFilter;
    info.get_defaults = FilterDefaults;
    info.get_properties = FilterProperties;
    info.video_render = RenderFilter;
    info.video_get_color_space = FilterColorSpace;
    return info;
}

}  // namespace

MODULE_EXPORT const char* obs_module_name(void) { return "Velvora"; }

MODULE_EXPORT const char* obs_module_description(void) {
    return "Velvora: AI face beauty for camera inputs (smoothing, whitening, rosy, face shape, makeup). Faces only.";
}

bool obs_module_load(void) {
    // Installed before the registration, so that a filter created right after it already logs to
    // OBS.
    SetHostLog(&ObsLog);
    const obs_source_info info = FilterInfo();
    // OBS copies the record, so a local is enough.
    obs_register_source(&info);
    return true;
}

// ObsLog is code of this library; the pointer to it must not outlive the unload.
void obs_module_unload(void) { SetHostLog(nullptr); }
