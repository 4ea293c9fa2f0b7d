// velvora-obs.so in libobs as OBS Studio runs it, installed by the project's
// install step into a home folder of the test's own and found there as OBS
// finds user plugins: the "Velvora" filter on an image source showing a face
// photo, drawn and read back through OBS. The face comes out as the FFGL
// plugin draws it, the rest of the picture and the sources drawn after it
// stay as they were, a property change shows on the next frame, and a removed
// filter leaves no GL object behind. On OBS's canvases (SDR 8-bit, 16-bit
// SDR, HDR PQ and HLG) an HDR source's highlights pass through the filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/picture_file.h"
#include "platform/current_context.h"
#include "platform/gl.h"
#include "tests/obs/ffgl_reference.h"
#include "tests/obs/linear_test_source.h"
#include "tests/obs/obs_session.h"
#include "tests/obs/user_install.h"
#include "tests/support/gl_objects.h"

namespace {

constexpr int kFrames = 30;
const std::string kFacePhoto = VELVORA_SOURCE_DIR "/tests/data/astronaut_face_192.png";
const std::string kNoFacePhoto = VELVORA_SOURCE_DIR "/tests/data/coffee.png";

TemporaryHome gHome;  // where the install step put the module
Picture gFace;       // the face photo as decoded from its file
Picture gReference;  // the FFGL plugin's output for it
std::vector<PluginParam> gFfglParams;  // the FFGL plugin's parameters as a host reads them

Picture ReadTestPicture(const std::string& path) {
    Picture picture;
    std::string error;
    EXPECT_TRUE(ReadPicture(path, &picture, &error)) << error;
    return picture;
}

// Bytes that differ between two pictures of one size (all of them when the sizes differ).
size_t DifferingBytes(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return std::max(a.rgba.size(), b.rgba.size());
    size_t count = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) count += a.rgba[i] != b.rgba[i] ? 1 : 0;
    return count;
}

// Mean absolute difference of the colour channels, in 8-bit steps.
double MeanDifference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.Empty()) return 1e9;
    double sum = 0.0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        if (i % 4 != 3) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / double(a.rgba.size() / 4 * 3);
}

// Fine texture in the middle half of the picture, where the face is: mean
// absolute difference of each green value from the mean of its four
// neighbours. Skin smoothing lowers it.
double CentreRoughness(const Picture& p) {
    double sum = 0.0;
    int count = 0;
    for (int y = p.height / 4; y < 3 * p.height / 4; ++y) {
        for (int x = p.width / 4; x < 3 * p.width / 4; ++x) {
            auto g = [&](int px, int py) { return double(p.Row(py)[4 * px + 1]); };
            sum += std::fabs(g(x, y) - (g(x - 1, y) + g(x + 1, y) + g(x, y - 1) + g(x, y + 1)) / 4.0);
            ++count;
        }
    }
    return sum / count;
}

// Mean Rec. 601 luma of the middle half of the picture.
double CentreLuma(const Picture& p) {
    double sum = 0.0;
    int count = 0;
    for (int y = p.height / 4; y < 3 * p.height / 4; ++y) {
        for (int x = p.width / 4; x < 3 * p.width / 4; ++x) {
            const uint8_t* c = p.Row(y) + 4 * x;
            sum += 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
            ++count;
        }
    }
    return sum / count;
}

// Pixels the FFGL plugin left exactly as they were but the filter changed by
// more than one 8-bit step in some channel.
int ChangedWhereFfglKeptThePicture(const Picture& input, const Picture& ffgl, const Picture& obs, int* kept) {
    int changed = 0;
    *kept = 0;
    for (size_t i = 0; i + 3 < input.rgba.size(); i += 4) {
        bool same = true, far = false;
        for (size_t c = 0; c < 3; ++c) {
            same = same && input.rgba[i + c] == ffgl.rgba[i + c];
            far = far || std::abs(int(input.rgba[i + c]) - int(obs.rgba[i + c])) > 1;
        }
        if (!same) continue;
        ++*kept;
        changed += far ? 1 : 0;
    }
    return changed;
}

// A source showing a picture file, and the filter on it; both released at the end.
class FilteredSource {
public:
    explicit FilteredSource(const std::string& path) : FilteredSource(CreateImageSource(path)) {}
    explicit FilteredSource(obs_source_t* source) : source_(source) {}
    ~FilteredSource() {
        RemoveFilter();
        obs_source_release(source_);
        WaitForVideoTick();
        obs_wait_for_destroy_queue();
    }
    FilteredSource(const FilteredSource&) = delete;
    FilteredSource& operator=(const FilteredSource&) = delete;

    void AddFilter(obs_data_t* settings = nullptr) {
        filter_ = CreateVelvoraFilter(settings);
        obs_source_filter_add(source_, filter_);
    }
    // Changes the filter's settings as OBS's properties dialog does.
    void Change(void (*edit)(obs_data_t* settings)) {
        obs_data_t* settings = obs_source_get_settings(filter_);
        edit(settings);
        obs_source_update(filter_, settings);
        obs_data_release(settings);
        WaitForVideoTick();
    }
    void RemoveFilter() {
        if (filter_ == nullptr) return;
        obs_source_filter_remove(source_, filter_);
        obs_source_release(filter_);
        filter_ = nullptr;
        WaitForVideoTick();
        obs_wait_for_destroy_queue();
    }
    // One frame of OBS drawing the source, on OBS's video thread as OBS
    // draws its views, read back.
    Picture Frame() {
        struct Task {
            obs_source_t* source;
            Picture picture;
        } task{source_, {}};
        obs_queue_task(
            OBS_TASK_GRAPHICS,
            [](void* data) {
                Task& t = *static_cast<Task*>(data);
                obs_enter_graphics();
                t.picture = RenderSource(t.source, obs_source_get_width(t.source), obs_source_get_height(t.source));
                obs_leave_graphics();
            },
            &task, true);
        return task.picture;
    }
    obs_source_t* Source() const { return source_; }
    obs_source_t* Filter() const { return filter_; }

private:
    obs_source_t* source_;
    obs_source_t* filter_ = nullptr;
};

// libobs searched its module paths and the user plugin folder as OBS Studio
// does (obs_session.cpp): the module the install step put there is loaded
// and the filter is among OBS's filter types.
TEST(ObsFilter, FoundWhereTheInstallStepPutsIt) {
    std::string loadedFrom;
    obs_enum_modules(
        [](void* path, obs_module_t* module) {
            if (std::string(obs_get_module_file_name(module)) == "velvora-obs.so")
                *static_cast<std::string*>(path) = obs_get_module_binary_path(module);
        },
        &loadedFrom);
    EXPECT_EQ(loadedFrom, InstalledModulePath(gHome.Config())) << "velvora-obs.so is not among OBS's loaded modules";
    bool listed = false;
    const char* id = nullptr;
    for (size_t i = 0; obs_enum_filter_types(i, &id); ++i) listed = listed || std::string(id) == "velvora_filter";
    EXPECT_TRUE(listed) << "velvora_filter is not among OBS's filter types";
    const char* name = obs_source_get_display_name("velvora_filter");
    EXPECT_STREQ(name != nullptr ? name : "", "Velvora");

    // Without XDG_CONFIG_HOME, OBS looks under ~/.config: so does the install step.
    std::string error;
    ASSERT_TRUE(RunObsInstallStep(false, &error)) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(InstalledModulePath(gHome.Home() + "/.config")));
}

// The canvases of OBS's video settings, and the texture and space OBS draws each in.
struct Canvas {
    const char* name;
    video_format format;
    video_colorspace colorspace;
    gs_color_format textureFormat;
    gs_color_space space;
};
const Canvas kCanvases[] = {
    {"SDR 8-bit", VIDEO_FORMAT_RGBA, VIDEO_CS_SRGB, GS_BGRA, GS_CS_SRGB},
    {"SDR 16-bit", VIDEO_FORMAT_P010, VIDEO_CS_709, GS_RGBA16F, GS_CS_SRGB_16F},
    {"HDR PQ", VIDEO_FORMAT_P010, VIDEO_CS_2100_PQ, GS_RGBA16F, GS_CS_709_EXTENDED},
    {"HDR HLG", VIDEO_FORMAT_P010, VIDEO_CS_2100_HLG, GS_RGBA16F, GS_CS_709_EXTENDED},
};

// Values of a that differ from b's, bit for bit (all when the sizes differ).
size_t DifferingValues(const LinearPicture& a, const LinearPicture& b, int left, int top, int right, int bottom) {
    if (a.width != b.width || a.height != b.height) return std::max(a.rgba.size(), b.rgba.size());
    size_t count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            for (int c = 0; c < 4; ++c) count += std::memcmp(a.At(x, y) + c, b.At(x, y) + c, sizeof(float)) != 0;
    return count;
}

float Brightest(const LinearPicture& p) {
    float brightest = 0.f;
    for (size_t i = 0; i < p.rgba.size(); ++i)
        if (i % 4 != 3) brightest = std::max(brightest, p.rgba[i]);
    return brightest;
}

// An HDR source on OBS's canvas, shown by itself as OBS shows a source's
// preview: the canvas with and without the filter on it.
class CanvasSource {
public:
    CanvasSource(const std::string& file, uint32_t width, uint32_t height)
        : source_(CreateLinearTestSource(file, width, height)), width_(int(width)), height_(int(height)) {
        obs_set_output_source(0, source_);
    }
    ~CanvasSource() {
        obs_set_output_source(0, nullptr);
        if (filter_ != nullptr) obs_source_filter_remove(source_, filter_);
        obs_source_release(filter_);
        obs_source_release(source_);
        WaitForVideoTick();
        obs_wait_for_destroy_queue();
    }
    CanvasSource(const CanvasSource&) = delete;
    CanvasSource& operator=(const CanvasSource&) = delete;

    LinearPicture Canvas(int frames) {
        WaitForVideoFrames(frames);
        return ReadCanvas(width_, height_);
    }
    void AddFilter() {
        filter_ = CreateVelvoraFilter(nullptr);
        obs_source_filter_add(source_, filter_);
    }
    obs_source_t* Filter() const { return filter_; }

private:
    obs_source_t* source_;
    obs_source_t* filter_ = nullptr;
    int width_, height_;
};

// Puts the 8-bit SDR canvas back for the tests that follow.
struct CanvasReset {
    ~CanvasReset() {
        std::string error;
        EXPECT_TRUE(ResetCanvas(VIDEO_FORMAT_RGBA, VIDEO_CS_SRGB, &error)) << error;
    }
};

// A picture without faces on every canvas: the filter declares the source's
// own extended linear space, so OBS neither tone-maps the source on its way
// in nor treats the result as SDR, and the effect changes nothing, so the
// canvas is the same with the filter as without it, bit for bit, highlights
// above 1.0 included.
TEST(ObsFilter, HdrSourcePassesThroughOnEveryCanvas) {
    CanvasReset reset;
    for (const Canvas& canvas : kCanvases) {
        SCOPED_TRACE(canvas.name);
        std::string error;
        ASSERT_TRUE(ResetCanvas(canvas.format, canvas.colorspace, &error)) << error;
        CanvasSource source(kNoFacePhoto, 256, 128);
        const LinearPicture without = source.Canvas(3);
        ASSERT_EQ(CanvasFormat(), canvas.textureFormat);
        ASSERT_EQ(without.width, 256);
        source.AddFilter();
        const LinearPicture with = source.Canvas(6);
        EXPECT_EQ(obs_source_get_color_space(source.Filter(), 1, &canvas.space), GS_CS_709_EXTENDED);
        std::printf("obs %s: brightest %.3f without the filter, %.3f with it\n", canvas.name, Brightest(without),
                    Brightest(with));
        EXPECT_EQ(DifferingValues(with, without, 0, 0, with.width, with.height), 0u);
        if (canvas.space == GS_CS_709_EXTENDED)
            EXPECT_GT(Brightest(with), 3.5f) << "the highlights did not reach the canvas";
        else
            EXPECT_LE(Brightest(without), 1.f) << "OBS did not tone-map the source for an SDR canvas";
    }
}

// Linear values as 8-bit sRGB, for the effect's SDR figures.
Picture EncodeSrgb(const LinearPicture& p, int left, int top, int width, int height) {
    Picture picture;
    picture.Resize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float* v = p.At(left + x, top + y);
            for (int c = 0; c < 4; ++c) {
                const float l = std::clamp(v[c], 0.f, 1.f);
                const float e = c == 3 ? l : (l <= 0.0031308f ? 12.92f * l : 1.055f * std::pow(l, 1.f / 2.4f) - 0.055f);
                picture.Row(y)[4 * x + c] = uint8_t(std::lround(e * 255.f));
            }
        }
    }
    return picture;
}

// The face photo in a frame of highlights on the HDR canvas: the face is
// beautified about as the FFGL plugin beautifies the SDR photo, and the
// highlights around it stay bit for bit what the source drew.
TEST(ObsFilter, HdrFaceBeautifiedAndHighlightsKept) {
    CanvasReset reset;
    std::string error;
    ASSERT_TRUE(ResetCanvas(VIDEO_FORMAT_P010, VIDEO_CS_2100_PQ, &error)) << error;
    CanvasSource source(kFacePhoto, 256, 256);
    const LinearPicture without = source.Canvas(3);
    source.AddFilter();
    const LinearPicture with = source.Canvas(kFrames);
    ASSERT_EQ(with.width, 256);

    const int left = (256 - gFace.width) / 2, top = (256 - gFace.height) / 2;
    const Picture face = EncodeSrgb(with, left, top, gFace.width, gFace.height);
    const double change = MeanDifference(gFace, face), ffglChange = MeanDifference(gFace, gReference);
    std::printf("obs HDR: face change %.3f (ffgl on the SDR photo %.3f), centre roughness %.3f -> %.3f (ffgl %.3f)\n",
                change, ffglChange, CentreRoughness(gFace), CentreRoughness(face), CentreRoughness(gReference));
    EXPECT_GT(change, 0.5 * ffglChange) << "the face was not beautified";
    EXPECT_LT(change, 2.0 * ffglChange);
    const double smoothing = CentreRoughness(gFace) - CentreRoughness(gReference);
    EXPECT_LT(CentreRoughness(face), CentreRoughness(gFace) - 0.5 * smoothing) << "the skin was not smoothed";

    EXPECT_GT(Brightest(with), 3.5f);
    EXPECT_EQ(DifferingValues(with, without, 0, 0, 256, top), 0u) << "highlights above the photo changed";
    EXPECT_EQ(DifferingValues(with, without, 0, top + gFace.height, 256, 256), 0u) << "highlights below it changed";
    EXPECT_EQ(DifferingValues(with, without, 0, 0, left, 256), 0u) << "highlights left of it changed";
    EXPECT_EQ(DifferingValues(with, without, left + gFace.width, 0, 256, 256), 0u) << "highlights right of it changed";
}

// What OBS shows in the filter's properties dialog: the FFGL parameters in
// their groups, with their labels, ranges, defaults and option lists.
TEST(ObsFilter, PropertiesMirrorTheFfglParameters) {
    ASSERT_EQ(gFfglParams.size(), 40u);
    obs_properties_t* properties = obs_get_source_properties("velvora_filter");
    obs_data_t* defaults = obs_get_source_defaults("velvora_filter");
    ASSERT_NE(properties, nullptr) << "no velvora_filter registered";

    std::vector<std::string> groups, ffglGroups;
    size_t count = 0;
    for (obs_property_t* group = obs_properties_first(properties); group != nullptr; obs_property_next(&group)) {
        ASSERT_EQ(obs_property_get_type(group), OBS_PROPERTY_GROUP) << obs_property_name(group);
        groups.push_back(obs_property_description(group));
        obs_properties_t* content = obs_property_group_content(group);
        for (obs_property_t* p = obs_properties_first(content); p != nullptr; obs_property_next(&p)) ++count;
    }
    for (const PluginParam& param : gFfglParams)
        if (ffglGroups.empty() || ffglGroups.back() != param.group) ffglGroups.push_back(param.group);
    EXPECT_EQ(groups, ffglGroups);
    EXPECT_EQ(count, gFfglParams.size());

    for (const PluginParam& param : gFfglParams) {
        SCOPED_TRACE(param.name);
        obs_property_t* group = obs_properties_get(properties, param.group.c_str());
        ASSERT_NE(group, nullptr);
        obs_property_t* p = obs_properties_get(obs_property_group_content(group), param.name.c_str());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(obs_property_description(p)), param.displayName);
        const char* key = param.name.c_str();
        switch (param.type) {
            case FF_TYPE_STANDARD:
                ASSERT_EQ(obs_property_get_type(p), OBS_PROPERTY_FLOAT);
                EXPECT_EQ(obs_property_float_min(p), param.minimum);
                EXPECT_EQ(obs_property_float_max(p), param.maximum);
                EXPECT_EQ(obs_data_get_default_double(defaults, key), param.defaultValue);
                break;
            case FF_TYPE_OPTION: {
                ASSERT_EQ(obs_property_get_type(p), OBS_PROPERTY_LIST);
                ASSERT_EQ(obs_property_list_item_count(p), param.elementNames.size());
                for (size_t j = 0; j < param.elementNames.size(); ++j) {
                    EXPECT_EQ(std::string(obs_property_list_item_name(p, j)), param.elementNames[j]);
                    EXPECT_EQ(float(obs_property_list_item_int(p, j)), param.elementValues[j]);
                }
                EXPECT_EQ(float(obs_data_get_default_int(defaults, key)), param.defaultValue);
                break;
            }
            case FF_TYPE_BOOLEAN:
                ASSERT_EQ(obs_property_get_type(p), OBS_PROPERTY_BOOL);
                EXPECT_EQ(obs_data_get_default_bool(defaults, key), param.defaultValue > 0.5f);
                break;
            default:
                ADD_FAILURE() << "parameter type " << param.type << " has no property";
        }
    }
    obs_data_release(defaults);
    obs_properties_destroy(properties);
}

// The effect keys its shared programs and textures and its sharing between
// copies by the current context's identity. OBS makes a filter on its UI
// thread, draws it on its video thread and destroys it on another, each
// time with its one EGL context current: all must see one identity.
TEST(ObsFilter, ContextIdentityIsOneOnEveryOBSThread) {
    obs_enter_graphics();
    void* here = CurrentGLContext();
    obs_leave_graphics();
    void* videoThread = nullptr;
    obs_queue_task(
        OBS_TASK_GRAPHICS,
        [](void* result) {
            obs_enter_graphics();  // as around the video thread's drawing
            *static_cast<void**>(result) = CurrentGLContext();
            obs_leave_graphics();
        },
        &videoThread, true);
    EXPECT_NE(here, nullptr) << "no context identity inside obs_enter_graphics";
    EXPECT_EQ(videoThread, here) << "OBS's video thread sees another context";
}

TEST(ObsFilter, FaceBeautifiedLikeTheFfglPluginAndTheRestKept) {
    FilteredSource face(kFacePhoto);
    ASSERT_EQ(int(obs_source_get_width(face.Source())), gFace.width) << "the image source did not load the photo";
    ASSERT_EQ(DifferingBytes(face.Frame(), gFace), 0u) << "OBS does not read the unfiltered photo back as decoded";

    TakeObsLogLines();
    face.AddFilter();
    Picture output;
    for (int i = 0; i < kFrames; ++i) output = face.Frame();
    ASSERT_EQ(output.width, gFace.width);
    int statusLines = 0;
    for (const std::string& line : TakeObsLogLines()) {
        statusLines += line.rfind("Velvora 2.0.4: ready on ", 0) == 0;
        // OBS checks glGetError after its own GL calls and logs what it finds.
        EXPECT_EQ(line.find("glGetError"), std::string::npos) << "a GL error reached OBS: " << line;
    }
    EXPECT_EQ(statusLines, 1) << "the effect's GL setup line in OBS's log";

    const double change = MeanDifference(gFace, output), ffglChange = MeanDifference(gFace, gReference);
    const double roughness = CentreRoughness(output), ffglRoughness = CentreRoughness(gReference);
    const double apart = MeanDifference(output, gReference);
    std::printf("obs: change %.3f, centre roughness %.3f -> %.3f; ffgl: change %.3f, roughness %.3f; apart %.3f\n",
                change, CentreRoughness(gFace), roughness, ffglChange, ffglRoughness, apart);
    EXPECT_GT(change, 0.2) << "the filter left the face photo as it was";
    EXPECT_NEAR(change, ffglChange, 0.05 * ffglChange);
    EXPECT_NEAR(roughness, ffglRoughness, 0.05 * ffglRoughness);
    EXPECT_LT(apart, 0.1 * ffglChange) << "the filter and the FFGL plugin differ by more than a tenth of the effect";

    int kept = 0;
    const int changed = ChangedWhereFfglKeptThePicture(gFace, gReference, output, &kept);
    std::printf("obs: %d of the %d pixels the FFGL plugin kept changed\n", changed, kept);
    EXPECT_GT(kept, gFace.width * gFace.height / 10) << "too little of the picture lies away from the face";
    EXPECT_EQ(changed, 0) << "pixels away from the face changed";

    // A source OBS draws after the filter comes out as it is: the filter gave
    // OBS's GL state back as it found it.
    FilteredSource plain(kNoFacePhoto);
    const Picture coffee = ReadTestPicture(kNoFacePhoto);
    obs_enter_graphics();
    RenderSource(face.Source(), gFace.width, gFace.height);
    const Picture after = RenderSource(plain.Source(), coffee.width, coffee.height);
    obs_leave_graphics();
    EXPECT_EQ(DifferingBytes(after, coffee), 0u) << "a source drawn after the filter came out changed";
}

TEST(ObsFilter, PropertyChangeShowsOnTheNextFrame) {
    FilteredSource face(kFacePhoto);
    face.AddFilter();
    Picture previous, last;
    for (int i = 0; i < kFrames; ++i) {
        previous = last;
        last = face.Frame();
    }
    const double steady = MeanDifference(previous, last);

    face.Change([](obs_data_t* settings) { obs_data_set_double(settings, "Color Level", 100.0); });
    const Picture whitened = face.Frame();
    std::printf("obs: centre luma %.2f -> %.2f after \"Color Level\" 100; frame to frame before it %.3f\n",
                CentreLuma(last), CentreLuma(whitened), steady);
    EXPECT_GT(CentreLuma(whitened), CentreLuma(last) + 2.0) << "the face was not whitened on the next frame";
    EXPECT_GT(MeanDifference(last, whitened), 10 * steady);

    face.Change([](obs_data_t* settings) { obs_data_set_bool(settings, "Show Face Mesh", true); });
    const Picture meshed = face.Frame();
    EXPECT_GT(MeanDifference(whitened, meshed), 10 * steady) << "the face mesh did not show on the next frame";
}

// "Alpha" "Person": the matte reaches OBS as the filtered source's alpha
// (which OBS composites with), over the colour "Picture" gives.
TEST(ObsFilter, PersonMatteComesThroughAsAlpha) {
    FilteredSource face(kFacePhoto);
    face.AddFilter();
    Picture picture, person;
    for (int i = 0; i < kFrames; ++i) picture = face.Frame();
    face.Change([](obs_data_t* settings) { obs_data_set_int(settings, "Alpha", 1); });
    for (int i = 0; i < kFrames; ++i) person = face.Frame();
    ASSERT_EQ(person.rgba.size(), picture.rgba.size());
    size_t cut = 0, kept = 0;
    for (size_t i = 3; i < person.rgba.size(); i += 4) {
        cut += person.rgba[i] == 0;
        kept += person.rgba[i] == 255;
        EXPECT_EQ(picture.rgba[i], 255) << "Picture passes the photo's alpha through";
    }
    std::printf("obs: person matte cuts %zu and keeps %zu of %zu pixels; colour %.3f from Picture's\n", cut, kept,
                person.rgba.size() / 4, MeanDifference(person, picture));
    EXPECT_GT(cut, 0u) << "no background cut away";
    EXPECT_GT(kept, person.rgba.size() / 4 / 4) << "the face is not kept";
}

// The GL objects alive on OBS's context between its own draws. On an HDR
// canvas OBS's video thread holds a texture and framebuffer of its own on some
// ticks and not on others, so the fewest over a few ticks is taken: what a
// filter left behind stays on every tick.
GLObjectCount SettledGLObjects() {
    GLObjectCount fewest;
    int fewestTotal = -1;
    for (int tick = 0; tick < 6; ++tick) {
        obs_enter_graphics();
        const GLObjectCount count = CountGLObjects();
        obs_leave_graphics();
        const int total = count.programs + count.shaders + count.textures + count.buffers + count.framebuffers +
                          count.renderbuffers + count.vertexArrays + count.queries;
        if (fewestTotal < 0 || total < fewestTotal) {
            fewest = count;
            fewestTotal = total;
        }
        WaitForVideoTick();
    }
    return fewest;
}

// On an SDR source and on an HDR one: the filter's 8-bit and 16-bit float ways.
TEST(ObsFilter, RemovedFilterReleasesEverything) {
    for (const bool hdr : {false, true}) {
        SCOPED_TRACE(hdr ? "HDR source" : "SDR source");
        FilteredSource face(hdr ? CreateLinearTestSource(kFacePhoto, 256, 256) : CreateImageSource(kFacePhoto));
        // OBS makes its own objects for drawing the source, and for drawing it
        // through a filter in its colour space, once; on an HDR source the
        // latter sometimes only on the first filter's frames.
        face.Frame();
        face.AddFilter();
        face.Frame();
        face.RemoveFilter();
        face.Frame();
        const GLObjectCount before = SettledGLObjects();

        for (int round = 0; round < 2; ++round) {
            face.AddFilter();
            for (int i = 0; i < 3; ++i) face.Frame();
            face.RemoveFilter();
            const GLObjectCount after = SettledGLObjects();
            EXPECT_EQ(after, before) << "GL objects after removing filter " << round + 1;
        }
        if (!hdr) {
            EXPECT_EQ(DifferingBytes(face.Frame(), gFace), 0u) << "the source without its filter is not the photo";
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The reference first, on a context of its own, before OBS owns the display.
    std::string error;
    gFace = ReadTestPicture(kFacePhoto);
    if (gFace.Empty() || !RunFfglPlugin(gFace, kFrames, &gReference, &gFfglParams, &error)) {
        std::fprintf(stderr, "obs filter test: no FFGL reference: %s\n", error.c_str());
        return 1;
    }
    // The module as a user installs it, in a home folder of the test's own.
    if (!gHome.Create(&error) || !RunObsInstallStep(true, &error)) {
        std::fprintf(stderr, "obs filter test: no install: %s\n", error.c_str());
        return 1;
    }
    if (!StartObs(&error)) {
        std::fprintf(stderr, "obs filter test: libobs did not start: %s\n", error.c_str());
        return 1;
    }
    RegisterLinearTestSource();
    const int result = RUN_ALL_TESTS();
    StopObs();
    return result;
}
