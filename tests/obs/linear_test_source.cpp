/*
 * Builds a float texture once, when OBS creates the source, and afterwards only draws it. The
 * source callbacks share one LinearSource, allocated in Create and deleted in Destroy. Reading the
 * canvas goes the other way: the caller queues a task on OBS's graphics thread, waits for it, and
 * takes the result from a struct on its own stack. The source type must be registered before a
 * source of it can be created.
 */
#include "tests/obs/linear_test_source.h"

#include <algorithm>
#include <cmath>

#include "host/picture_file.h"
#include "platform/gl.h"

namespace {

constexpr uint32_t kFrame = 16;  // the least width of the frame of highlights

struct LinearSource {
    uint32_t width = 0, height = 0;
    // Stays null when Create gives up early; Render checks for that.
    gs_texture_t* texture = nullptr;
};

// The nearest value a 16-bit float holds (11 significant bits; the values
// here are 0 or above its smallest normal number).
float RoundToHalf(float v) {
    if (v == 0.f) return 0.f;
    int exponent = 0;
    // frexp gives a mantissa from 0.5 up to 1, so steps of 1 / 2048 keep 11 bits. For 2.3 it is
    // 0.575 with exponent 2: 1177.6 rounds to 1178, and 1178 / 2048 * 4 = 2.30078125.
    const float mantissa = std::frexp(v, &exponent);
    return std::ldexp(std::round(mantissa * 2048.f) / 2048.f, exponent);
}

float SrgbToLinear(uint8_t byte) {
    const float x = byte / 255.f;
    // Bytes up to 10 (10 / 255 = 0.0392) take the straight segment, 11 and up the power curve.
    return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

void* Create(obs_data_t* settings, obs_source_t*) {
    auto* source = new LinearSource;
    source->width = uint32_t(obs_data_get_int(settings, "width"));
    source->height = uint32_t(obs_data_get_int(settings, "height"));
    Picture picture;
    std::string error;
    // A side of 32 or less leaves no room inside the frame, and the unsigned subtractions below
    // would give zero or wrap.
    if (!ReadPicture(obs_data_get_string(settings, "file"), &picture, &error) || source->width <= 2 * kFrame ||
        source->height <= 2 * kFrame)
        return source;  // draws nothing
    // The picture's middle inside the frame, the frame around it.
    const int innerWidth = std::min(picture.width, int(source->width - 2 * kFrame));
    const int innerHeight = std::min(picture.height, int(source->height - 2 * kFrame));
    const int left = (int(source->width) - innerWidth) / 2, top = (int(source->height) - innerHeight) / 2;
    // A 192-pixel side in a 256-pixel one is not cropped and starts at 32; a 600-pixel side is cut
    // to 224, starting at its pixel 188.
    const int cropLeft = (picture.width - innerWidth) / 2, cropTop = (picture.height - innerHeight) / 2;
    std::vector<float> texels(size_t(source->width) * source->height * 4);
    for (int y = 0; y < int(source->height); ++y) {
        for (int x = 0; x < int(source->width); ++x) {
            float* texel = texels.data() + (size_t(y) * source->width + x) * 4;
            const int px = x - left, py = y - top;
            if (px >= 0 && py >= 0 && px < innerWidth && py < innerHeight) {
                const uint8_t* rgba = picture.Row(cropTop + py) + 4 * (cropLeft + px);
                for (int c = 0; c < 3; ++c) texel[c] = RoundToHalf(SrgbToLinear(rgba[c]));
            } else {
                // Dividing by width - 1 makes red run from 1 in the first column to exactly 4 in
                // the last; green does the same by row.
                texel[0] = RoundToHalf(1.f + 3.f * x / (source->width - 1));
                texel[1] = RoundToHalf(1.f + 3.f * y / (source->height - 1));
                texel[2] = 2.5f;
            }
            texel[3] = 1.f;
        }
    }
    const uint8_t* data = reinterpret_cast<const uint8_t*>(texels.data());
    obs_enter_graphics();
    source->texture = gs_texture_create(source->width, source->height, GS_RGBA32F, 1, &data, 0);
    obs_leave_graphics();
    return source;
}

void Destroy(void* data) {
    auto* source = static_cast<LinearSource*>(data);
    obs_enter_graphics();
    gs_texture_destroy(source->texture);
    obs_leave_graphics();
    delete source;
}

// OBS draws a source into a target of the space it declares and converts
// from there to the canvas (tone-mapped for an SDR canvas).
gs_color_space ColorSpace(void*, size_t, const gs_color_space*) { return GS_CS_709_EXTENDED; }

void Render(void* data, gs_effect_t*) {
    auto* source = static_cast<LinearSource*>(data);
    if (source->texture == nullptr) return;
    gs_effect_t* effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), source->texture);
    while (gs_effect_loop(effect, "Draw")) gs_draw_sprite(source->texture, 0, source->width, source->height);
}

}  // namespace

void RegisterLinearTestSource() {
    obs_source_info info = {};
    info.id = "velvora_test_linear_source";
    info.type = OBS_SOURCE_TYPE_INPUT;
    // With OBS_SOURCE_CUSTOM_DRAW, OBS leaves the choice of effect to the source, so Render runs
    // its own effect loop.
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW | OBS_SOURCE_SRGB;
    info.get_name = [](void*) { return "Velvora test linear source"; };
    info.create = Create;
    info.destroy = Destroy;
    info.get_width = [](void* data) { return static_cast<LinearSource*>(data)->width; };
    info.get_height = [](void* data) { return static_cast<LinearSource*>(data)->height; };
    info.video_render = Render;
    info.video_get_color_space = ColorSpace;
    obs_register_source(&info);
}

obs_source_t* CreateLinearTestSource(const std::string& file, uint32_t width, uint32_t height) {
    obs_data_t* settings = obs_data_create();
    obs_data_set_string(settings, "file", file.c_str());
    obs_data_set_int(settings, "width", width);
    obs_data_set_int(settings, "height", height);
    obs_source_t* source = obs_source_create("velvora_test_linear_source", "linear source", settings, nullptr);
    obs_data_release(settings);
    return source;
}

namespace {

// Carries the request to the video thread and the result back; picture and format keep their
// defaults when OBS has no canvas texture.
struct CanvasRead {
    int width, height;
    LinearPicture picture;
    gs_color_format format = GS_UNKNOWN;
};

// On OBS's video thread, between its frames.
void ReadCanvasTask(void* data) {
    auto* read = static_cast<CanvasRead*>(data);
    obs_enter_graphics();
    gs_texture_t* canvas = obs_get_main_texture();
    if (canvas != nullptr) {
        read->format = gs_texture_get_color_format(canvas);
        const int width = int(gs_texture_get_width(canvas)), height = int(gs_texture_get_height(canvas));
        std::vector<float> all(size_t(width) * height * 4);
        // The texture bound now is bound again after the read-back, so OBS's drawing finds its
        // binding unchanged.
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, *static_cast<GLuint*>(gs_texture_get_obj(canvas)));
        // This call reads a whole texture level, so the full canvas is fetched and the start of
        // each row copied out below. A canvas smaller than the request gives a smaller picture.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, all.data());
        glBindTexture(GL_TEXTURE_2D, GLuint(bound));
        LinearPicture& picture = read->picture;
        picture.width = std::min(read->width, width);
        picture.height = std::min(read->height, height);
        for (int y = 0; y < picture.height; ++y)
            picture.rgba.insert(picture.rgba.end(), all.begin() + size_t(y) * width * 4,
                                all.begin() + (size_t(y) * width + picture.width) * 4);
    }
    obs_leave_graphics();
}

}  // namespace

LinearPicture ReadCanvas(int width, int height) {
    CanvasRead read{width, height, {}};
    // The final true waits for the task to finish; without it, read could go out of scope while
    // the task still writes to it.
    obs_queue_task(OBS_TASK_GRAPHICS, ReadCanvasTask, &read, true);
    return read.picture;
}

gs_color_format CanvasFormat() {
    // A size of 0 by 0 copies no rows, leaving just the format.
    CanvasRead read{0, 0, {}};
    obs_queue_task(OBS_TASK_GRAPHICS, ReadCanvasTask, &read, true);
    return read.format;
}
