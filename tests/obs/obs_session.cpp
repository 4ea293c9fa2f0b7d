#include "tests/obs/obs_session.h"

#include <X11/Xlib.h>
#include <obs-nix-platform.h>
#include <util/platform.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

Display* gDisplay = nullptr;
std::string gUserPlugins;  // <config>/obs-studio/plugins/
gs_texrender_t* gRender = nullptr;
gs_stagesurf_t* gStage = nullptr;

std::mutex gLogLock;
std::vector<std::string> gLogLines;

// OBS's own log output on stderr, with every line kept for the tests.
void KeepLogLine(int, const char* format, va_list args, void*) {
    char line[4096];
    std::vsnprintf(line, sizeof(line), format, args);
    std::fprintf(stderr, "[obs] %s\n", line);
    std::lock_guard<std::mutex> lock(gLogLock);
    gLogLines.push_back(line);
}

// The user plugin folder as OBS Studio's front end adds it to libobs's module
// paths: <config>/obs-studio/plugins/<name>/bin/64bit for modules, .../data for their data.
bool AddUserPluginPath(std::string* error) {
    char plugins[1024];
    if (os_get_config_path(plugins, sizeof(plugins), "obs-studio/plugins/") <= 0) {
        *error = "no OBS config path";
        return false;
    }
    gUserPlugins = plugins;
    const std::string folder = gUserPlugins + "%module%";
    obs_add_module_path((folder + "/bin/64bit").c_str(), (folder + "/data").c_str());
    return true;
}

// What libobs's search found, loaded as OBS Studio loads it: everything in
// the user plugin folder, and of the system's plugins OBS's image source. The
// others are left out: some need OBS Studio's Qt window to load at all.
void LoadFoundModule(void* failures, const obs_module_info2* info) {
    const bool user = std::strncmp(info->bin_path, gUserPlugins.c_str(), gUserPlugins.size()) == 0;
    if (!user && std::strcmp(info->name, "image-source") != 0) return;
    obs_module_t* module = nullptr;
    const int opened = obs_open_module(&module, info->bin_path, info->data_path);
    if (opened != MODULE_SUCCESS || !obs_init_module(module))
        static_cast<std::vector<std::string>*>(failures)->push_back(std::string(info->bin_path) + " (" +
                                                                     std::to_string(opened) + ")");
}

}  // namespace

bool StartObs(std::string* error) {
    gDisplay = XOpenDisplay(nullptr);
    if (gDisplay == nullptr) {
        *error = "no X display (run under xvfb-run)";
        return false;
    }
    base_set_log_handler(KeepLogLine, nullptr);
    obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
    obs_set_nix_platform_display(gDisplay);
    if (!obs_startup("en-US", nullptr, nullptr)) {
        *error = "obs_startup failed";
        return false;
    }
    if (!ResetCanvas(VIDEO_FORMAT_RGBA, VIDEO_CS_SRGB, error)) return false;
    if (!AddUserPluginPath(error)) return false;
    std::vector<std::string> failures;
    obs_find_modules2(LoadFoundModule, &failures);
    obs_post_load_modules();
    obs_log_loaded_modules();
    if (!failures.empty()) {
        *error = "modules found but not loaded: " + failures.front();
        return false;
    }
    return true;
}

bool ResetCanvas(video_format format, video_colorspace colorspace, std::string* error) {
    obs_video_info video = {};
    video.graphics_module = "libobs-opengl";
    video.fps_num = 30;
    video.fps_den = 1;
    video.base_width = video.output_width = 640;
    video.base_height = video.output_height = 360;
    video.output_format = format;
    video.gpu_conversion = true;
    video.colorspace = colorspace;
    video.range = VIDEO_RANGE_FULL;
    video.scale_type = OBS_SCALE_BICUBIC;
    const int reset = obs_reset_video(&video);
    if (reset != OBS_VIDEO_SUCCESS) *error = "obs_reset_video failed (" + std::to_string(reset) + ")";
    return reset == OBS_VIDEO_SUCCESS;
}

void StopObs() {
    obs_enter_graphics();
    gs_stagesurface_destroy(gStage);
    gs_texrender_destroy(gRender);
    gStage = nullptr;
    gRender = nullptr;
    obs_leave_graphics();
    obs_shutdown();
    if (gDisplay != nullptr) XCloseDisplay(gDisplay);
    gDisplay = nullptr;
}

// Sources as OBS Studio makes them (listed, so OBS's video thread ticks them
// and their filters and applies their settings), with names of their own.
std::string UniqueName(const char* stem) {
    static int count = 0;
    return std::string(stem) + " " + std::to_string(++count);
}

std::vector<std::string> TakeObsLogLines() {
    std::lock_guard<std::mutex> lock(gLogLock);
    std::vector<std::string> lines;
    lines.swap(gLogLines);
    return lines;
}

obs_source_t* CreateImageSource(const std::string& path) {
    obs_data_t* settings = obs_data_create();
    obs_data_set_string(settings, "file", path.c_str());
    obs_source_t* source = obs_source_create("image_source", UniqueName("picture").c_str(), settings, nullptr);
    obs_data_release(settings);
    return source;
}

obs_source_t* CreateVelvoraFilter(obs_data_t* settings) {
    return obs_source_create("velvora_filter", UniqueName("Velvora").c_str(), settings, nullptr);
}

namespace {
void NoTask(void*) {}
}  // namespace

void WaitForVideoFrames(int frames) {
    for (int i = 0; i < frames; ++i) obs_queue_task(OBS_TASK_GRAPHICS, NoTask, nullptr, true);
}

void WaitForVideoTick() {
    // OBS's video thread runs its queued tasks once per frame: between two of
    // them lies a whole frame, with its tick.
    obs_queue_task(OBS_TASK_GRAPHICS, NoTask, nullptr, true);
    obs_queue_task(OBS_TASK_GRAPHICS, NoTask, nullptr, true);
}

Picture RenderSource(obs_source_t* source, uint32_t width, uint32_t height) {
    Picture picture;
    if (gRender == nullptr) gRender = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
    if (gStage != nullptr && (gs_stagesurface_get_width(gStage) != width || gs_stagesurface_get_height(gStage) != height)) {
        gs_stagesurface_destroy(gStage);
        gStage = nullptr;
    }
    if (gStage == nullptr) gStage = gs_stagesurface_create(width, height, GS_RGBA);

    gs_texrender_reset(gRender);
    gs_blend_state_push();
    gs_blend_function(GS_BLEND_ONE, GS_BLEND_ZERO);
    if (gs_texrender_begin(gRender, width, height)) {
        vec4 clear;
        vec4_zero(&clear);
        gs_clear(GS_CLEAR_COLOR, &clear, 0.f, 0);
        gs_ortho(0.f, float(width), 0.f, float(height), -100.f, 100.f);
        obs_source_video_render(source);
        gs_texrender_end(gRender);
    }
    gs_blend_state_pop();

    gs_stage_texture(gStage, gs_texrender_get_texture(gRender));
    uint8_t* data = nullptr;
    uint32_t lineSize = 0;
    if (!gs_stagesurface_map(gStage, &data, &lineSize)) return picture;
    picture.Resize(int(width), int(height));
    for (uint32_t y = 0; y < height; ++y) std::memcpy(picture.Row(int(y)), data + size_t(y) * lineSize, size_t(width) * 4);
    gs_stagesurface_unmap(gStage);
    return picture;
}
