// Host textures in every format a host may keep its pictures in, through
// plugMain: the effect reads the values the host stored and writes values of
// the same kind, so a picture without faces comes back exactly and a face
// photo as in an 8-bit linear host, within one level; the busy host's GL
// state comes back after every call.
#include <algorithm>
#include <cmath>
#include <vector>

#include "gpu/gl.h"
#include "tests/face/face_fixture.h"
#include "tests/support/plugin_test.h"

namespace {

struct HostFormat {
    const char* name;
    GLenum internalFormat;
    GLenum type;  // how the test hands values over and reads them back
    int padding;  // texels beyond the picture on the right and at the top
};

const HostFormat kFormats[] = {
    {"8-bit linear", GL_RGBA8, GL_UNSIGNED_BYTE, 0},
    {"8-bit linear, padded", GL_RGBA8, GL_UNSIGNED_BYTE, 9},
    {"8-bit sRGB", GL_SRGB8_ALPHA8, GL_UNSIGNED_BYTE, 0},
    {"8-bit sRGB, padded", GL_SRGB8_ALPHA8, GL_UNSIGNED_BYTE, 9},
    {"16-bit float", GL_RGBA16F, GL_FLOAT, 0},
    {"32-bit float", GL_RGBA32F, GL_FLOAT, 0},
};

// A host's texture pair in one format: the picture (bottom row first, padding
// in opaque magenta) and the texture its output framebuffer draws into.
class FormatFrame {
public:
    FormatFrame(const HostFormat& format, const Picture& picture)
        : format_(format), width_(picture.width), height_(picture.height) {
        const int hardwareWidth = width_ + format.padding, hardwareHeight = height_ + format.padding;
        std::vector<float> values(size_t(hardwareWidth) * hardwareHeight * 4);
        for (int y = 0; y < hardwareHeight; ++y)
            for (int x = 0; x < hardwareWidth; ++x) {
                float* texel = &values[4 * (size_t(y) * hardwareWidth + x)];
                const bool inside = x < width_ && y < height_;
                const uint8_t* source = inside ? picture.Row(height_ - 1 - y) + 4 * x : nullptr;
                for (int c = 0; c < 4; ++c) texel[c] = inside ? source[c] / 255.f : (c == 1 ? 0.f : 1.f);
            }
        input_ = MakeTexture(hardwareWidth, hardwareHeight, values);
        output_ = MakeTexture(width_, height_, std::vector<float>(size_t(width_) * height_ * 4, 0.f));
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, output_, 0);
        complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        texture_ = {FFUInt32(width_), FFUInt32(height_), FFUInt32(hardwareWidth), FFUInt32(hardwareHeight), input_};
    }
    ~FormatFrame() {
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &output_);
        glDeleteTextures(1, &input_);
    }

    bool Complete() const { return complete_ && input_ != 0 && output_ != 0; }
    const FFGLTextureStruct& Input() const { return texture_; }
    GLuint Framebuffer() const { return framebuffer_; }
    // The values stored in the picture's part of the input, and in the output.
    std::vector<float> StoredInput() const { return Stored(input_, width_ + format_.padding, width_, height_); }
    std::vector<float> StoredOutput() const { return Stored(output_, width_, width_, height_); }

private:
    GLuint MakeTexture(int width, int height, const std::vector<float>& values) const {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        std::vector<uint8_t> bytes(values.size());
        for (size_t i = 0; i < values.size(); ++i) bytes[i] = uint8_t(std::lround(values[i] * 255.f));
        const void* data = format_.type == GL_FLOAT ? static_cast<const void*>(values.data()) : bytes.data();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format_.internalFormat), width, height, 0, GL_RGBA, format_.type, data);
        glBindTexture(GL_TEXTURE_2D, 0);
        return texture;
    }

    // Texture image queries hand back the stored values, sRGB bytes undecoded.
    std::vector<float> Stored(GLuint texture, int rowLength, int width, int height) const {
        const int rows = height + (texture == input_ ? format_.padding : 0);
        std::vector<float> all(size_t(rowLength) * rows * 4);
        std::vector<uint8_t> bytes(all.size());
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        if (format_.type == GL_FLOAT) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, all.data());
        else glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        if (format_.type != GL_FLOAT)
            for (size_t i = 0; i < all.size(); ++i) all[i] = bytes[i] / 255.f;
        std::vector<float> picture;
        picture.reserve(size_t(width) * height * 4);
        for (int y = 0; y < height; ++y)
            picture.insert(picture.end(), all.begin() + 4 * size_t(y) * rowLength,
                           all.begin() + 4 * (size_t(y) * rowLength + width));
        return picture;
    }

    HostFormat format_;
    int width_, height_;
    GLuint input_ = 0, output_ = 0, framebuffer_ = 0;
    bool complete_ = false;
    FFGLTextureStruct texture_{};
};

class HostFormats : public PluginTest {
protected:
    // Frames of one picture, as a camera showing it; the last output's stored
    // values. The busy host's state is checked after every call.
    std::vector<float> Run(const HostFormat& format, const Picture& picture, int frames, bool allSkin,
                           std::vector<float>* input = nullptr) {
        BusyHost host;
        EXPECT_TRUE(host.Create());
        FormatFrame frame(format, picture);
        EXPECT_TRUE(frame.Complete());
        HostGLState state = host.Bind(frame.Framebuffer(), 0, 0, picture.width, picture.height);
        FFInstanceID instance = Instantiate(picture.width, picture.height);
        EXPECT_EQ(HostGLState::Read(), state) << "after instantiate";
        if (instance != nullptr) plugin_.SetParam(instance, plugin_.FindParam("All Skin"), allSkin ? 1.f : 0.f);
        for (int i = 0; i < frames && instance != nullptr; ++i) {
            state = host.Bind(frame.Framebuffer(), 0, 0, picture.width, picture.height);
            EXPECT_EQ(plugin_.SetTime(instance, i / 30.0), FF_SUCCESS);
            EXPECT_EQ(plugin_.Process(instance, &frame.Input(), frame.Framebuffer()), FF_SUCCESS);
            EXPECT_EQ(HostGLState::Read(), state) << "after frame " << i;
        }
        if (instance != nullptr) Deinstantiate(instance);
        EXPECT_EQ(HostGLState::Read(), state) << "after deinstantiate";
        host.Unbind();
        if (input != nullptr) *input = frame.StoredInput();
        return frame.StoredOutput();
    }
};

// Without faces (and with the body skin off, which smooths skin-coloured
// parts of a person) nothing may change.
TEST_F(HostFormats, APictureWithoutFacesComesBackExactly) {
    const Picture coffee = LoadTestPicture("coffee.png");
    ASSERT_GT(coffee.width, 0);
    for (const HostFormat& format : kFormats) {
        SCOPED_TRACE(format.name);
        std::vector<float> input;
        const std::vector<float> output = Run(format, coffee, 8, false, &input);
        ASSERT_EQ(output.size(), input.size());
        size_t differing = 0;
        for (size_t i = 0; i < output.size(); ++i) differing += output[i] != input[i];
        EXPECT_EQ(differing, 0u) << "of " << output.size() << " values";
    }
}

TEST_F(HostFormats, AFacePhotoComesOutAsInAnEightBitLinearHost) {
    const Picture face = LoadTestPicture("astronaut_face_192.png");
    ASSERT_GT(face.width, 0);
    std::vector<float> photo;
    const std::vector<float> reference = Run(kFormats[0], face, 30, true, &photo);
    size_t changed = 0;
    for (size_t i = 0; i < photo.size(); ++i) changed += std::abs(reference[i] - photo[i]) * 255.f > 2.5f;
    ASSERT_GT(changed, photo.size() / 20) << "the effect did not beautify the face in the 8-bit host";
    for (const HostFormat& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::vector<float> output = Run(format, face, 30, true);
        ASSERT_EQ(output.size(), reference.size());
        size_t pixelsOff = 0;
        float largest = 0.f;
        for (size_t p = 0; p < output.size(); p += 4) {
            float off = 0.f;
            for (int c = 0; c < 4; ++c) off = std::max(off, std::abs(output[p + c] - reference[p + c]) * 255.f);
            pixelsOff += off > 1.5f;
            largest = std::max(largest, off);
        }
        EXPECT_LE(pixelsOff, output.size() / 4 / 1000) << "largest difference " << largest << " levels";
    }
}

}  // namespace
