// plugMain under a host that tries everything: thousands of calls with random
// function codes, instances that are live, deinstantiated, null or made up,
// and random arguments (parameter indices and values, string buffers of every
// size, viewports, texture records). No call may crash, write outside the
// buffer it was given, leave a GL error or change the host's GL state, and the
// answers stay consistent with the parameter table; afterwards the instances
// still draw.
//
// Pointers inside the arguments are null or point at real records: a made-up
// address there cannot be told from a real one through the FFGL ABI, so only
// the values a host can get wrong are random. Instance pointers are only ever
// looked up by value, so any value is fair game for them.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "gpu/gl.h"
#include "host/frame_io.h"
#include "host/picture_file.h"
#include "tests/support/plugin_test.h"

namespace {

constexpr int kCalls = 4000;
constexpr size_t kLiveInstancesAtMost = 3;
constexpr size_t kCanary = 16;
constexpr uint8_t kCanaryByte = 0xA5;
constexpr uint8_t kUntouchedByte = 0x5A;
// Far above any name GL hands out in this test.
constexpr GLuint kUnusedName = 0x40000000;

const FFUInt32 kKnownCodes[] = {
    FF_GET_INFO,          FF_DEINITIALISE,       FF_GET_NUM_PARAMETERS,        FF_GET_PARAMETER_NAME,
    FF_GET_PARAMETER_DEFAULT, FF_GET_PARAMETER_DISPLAY, FF_SET_PARAMETER,      FF_GET_PARAMETER,
    FF_GET_PLUGIN_CAPS,   FF_GET_EXTENDED_INFO,  FF_GET_PARAMETER_TYPE,        FF_GET_INPUT_STATUS,
    FF_PROCESS_OPENGL,    FF_INSTANTIATE_GL,     FF_DEINSTANTIATE_GL,          FF_SET_TIME,
    FF_CONNECT,           FF_DISCONNECT,         FF_RESIZE,                    FF_GET_NUM_PARAMETER_ELEMENTS,
    FF_GET_PARAMETER_USAGE, FF_GET_PLUGIN_SHORT_NAME, FF_INITIALISE_V2,        FF_GET_PARAMETER_ELEMENT_NAME,
    FF_GET_PARAMETER_ELEMENT_VALUE, FF_SET_BEATINFO, FF_SET_HOSTINFO,          FF_SET_SAMPLERATE,
    FF_GET_RANGE,         FF_GET_PARAM_GROUP,    FF_GET_PARAM_DISPLAY_NAME};

bool IsInstanceCode(FFUInt32 code) {
    switch (code) {
        case FF_DEINSTANTIATE_GL: case FF_PROCESS_OPENGL: case FF_SET_TIME: case FF_SET_PARAMETER:
        case FF_GET_PARAMETER: case FF_GET_PARAMETER_DISPLAY: case FF_GET_INPUT_STATUS: case FF_CONNECT:
        case FF_DISCONNECT: case FF_RESIZE: case FF_SET_BEATINFO: case FF_SET_HOSTINFO: case FF_SET_SAMPLERATE:
            return true;
        default:
            return false;
    }
}

// A text answer must end within a sane length (AddressSanitizer checks each byte read).
bool ReadableText(const void* answer) {
    return answer != nullptr && strnlen(static_cast<const char*>(answer), 4096) < 4096;
}

// A buffer a host hands over for a string, with guard bytes on both sides and
// its own bytes preset, so every byte the plugin writes is accounted for.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size) : bytes_(size + 2 * kCanary, kCanaryByte), size_(size) {
        std::memset(Address(), kUntouchedByte, size);
    }
    char* Address() { return reinterpret_cast<char*>(bytes_.data() + kCanary); }
    bool GuardsIntact() const {
        for (size_t i = 0; i < kCanary; ++i)
            if (bytes_[i] != kCanaryByte || bytes_[kCanary + size_ + i] != kCanaryByte) return false;
        return true;
    }
    // What FF_SUCCESS promises: the text's first bytes, its terminator when
    // there is room, and nothing else touched.
    bool HoldsPrefixOf(const std::string& text) const {
        const size_t count = std::min(text.size(), size_);
        const uint8_t* own = bytes_.data() + kCanary;
        if (std::memcmp(own, text.data(), count) != 0) return false;
        size_t next = count;
        if (count < size_ && own[next++] != 0) return false;
        for (; next < size_; ++next)
            if (own[next] != kUntouchedByte) return false;
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t size_;
};

class PlugMainFuzz : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        if (HasFatalFailure()) return;
        PluginClient::EchoLog(false);
        std::string error;
        ASSERT_TRUE(ReadPicture(TestDataPath("astronaut_face_192.png"), &picture_, &error)) << error;
        ASSERT_TRUE(frame_.Create(picture_.width, picture_.height));
        ASSERT_TRUE(frame_.Upload(picture_));
        MakeOddTextures();
        frame_.BindOutput();
        while (glGetError() != GL_NO_ERROR) {
        }
        paramCount_ = static_cast<FFUInt32>(plugin_.Params().size());
        ASSERT_GT(paramCount_, 0u);
    }

    void TearDown() override {
        glDeleteTextures(1, &arrayTexture_);
        glDeleteTextures(1, &emptyTexture_);
        glDeleteTextures(1, &tinyTexture_);
        PluginClient::EchoLog(true);
        PluginTest::TearDown();
    }

    // Names a careless host might hand over as its picture: a deleted texture,
    // a texture array, a 2D texture without storage, one far smaller than the
    // picture claims.
    void MakeOddTextures() {
        GLuint deleted = 0;
        glGenTextures(1, &deleted);
        glBindTexture(GL_TEXTURE_2D, deleted);
        glDeleteTextures(1, &deleted);
        deletedTexture_ = deleted;
        glGenTextures(1, &arrayTexture_);
        glBindTexture(GL_TEXTURE_2D_ARRAY, arrayTexture_);
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 8, 8, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        glGenTextures(1, &emptyTexture_);
        glBindTexture(GL_TEXTURE_2D, emptyTexture_);
        glGenTextures(1, &tinyTexture_);
        glBindTexture(GL_TEXTURE_2D, tinyTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    uint32_t Pick(uint32_t count) { return std::uniform_int_distribution<uint32_t>(0, count - 1)(random_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
    uint64_t Bits() { return random_() ^ (uint64_t(random_()) << 32); }

    float AnyFloat() {
        const float special[] = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                 INFINITY, -INFINITY, FLT_MAX, -FLT_MAX, 1e30f, -1e30f, 1e9f, -1e9f,
                                 std::numeric_limits<float>::denorm_min(), -0.f, 0.f, 0.5f, 1.f, 7.f, 100.f, 101.f};
        if (Chance(0.15)) {
            const uint32_t bits = static_cast<uint32_t>(Bits());
            return BitsToFloat(bits);
        }
        if (Chance(0.5)) return special[Pick(sizeof(special) / sizeof(special[0]))];
        return std::uniform_real_distribution<float>(-150.f, 150.f)(random_);
    }

    FFUInt32 AnyIndex(FFUInt32 count) {
        const FFUInt32 odd[] = {count, count + 1, 64, 255, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
        if (count > 0 && Chance(0.7)) return Pick(count);
        return Chance(0.8) ? odd[Pick(sizeof(odd) / sizeof(odd[0]))] : static_cast<FFUInt32>(Bits());
    }

    FFUInt32 AnySize() {
        const FFUInt32 odd[] = {0, 1, 2, 15, 16, 17, 64, 192, 4096, 16384, 16385, 0x7FFFFFFFu, 0xFFFFFFFFu};
        return Chance(0.5) ? odd[Pick(sizeof(odd) / sizeof(odd[0]))] : Pick(300);
    }

    // A 32-bit argument whose other half of the pointer word holds junk, as
    // hosts that fill only UIntValue leave it.
    FFMixed UIntWord(FFUInt32 value) {
        FFMixed word;
        word.PointerValue = reinterpret_cast<void*>(static_cast<uintptr_t>(Bits()));
        word.UIntValue = value;
        return word;
    }

    FFMixed PointerWord(void* pointer) {
        FFMixed word;
        word.PointerValue = pointer;
        return word;
    }

    FFInstanceID AnyInstance(bool* live) {
        *live = false;
        const double roll = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
        if (roll < 0.55 && !live_.empty()) {
            *live = true;
            return live_[Pick(static_cast<uint32_t>(live_.size()))];
        }
        if (roll < 0.7 && !stale_.empty()) return stale_[Pick(static_cast<uint32_t>(stale_.size()))];
        if (roll < 0.8) return nullptr;
        if (roll < 0.9 && !live_.empty()) {  // just beside a live one
            auto* near = static_cast<char*>(live_[Pick(static_cast<uint32_t>(live_.size()))]);
            return near + (Chance(0.5) ? 8 : -8);
        }
        return reinterpret_cast<FFInstanceID>(static_cast<uintptr_t>(Bits()));
    }

    const PluginParam* Param(FFUInt32 index) const {
        return index < paramCount_ ? &plugin_.Params()[index] : nullptr;
    }

    FFGLTextureStruct AnyTexture() {
        FFGLTextureStruct texture = frame_.Input();
        const GLuint names[] = {frame_.Texture(), 0, deletedTexture_, arrayTexture_, emptyTexture_, tinyTexture_,
                                kUnusedName + Pick(1000)};
        if (Chance(0.5)) texture.Handle = names[Pick(sizeof(names) / sizeof(names[0]))];
        if (Chance(0.3)) texture.Width = AnySize();
        if (Chance(0.3)) texture.Height = AnySize();
        if (Chance(0.3)) texture.HardwareWidth = AnySize();
        if (Chance(0.3)) texture.HardwareHeight = AnySize();
        return texture;
    }

    // The host's picture, whole and well described.
    bool IsProperPicture(const FFGLTextureStruct& texture) const {
        return texture.Handle == frame_.Texture() && texture.Width >= 1 && texture.Height >= 1 &&
               texture.Width <= FFUInt32(picture_.width) && texture.Height <= FFUInt32(picture_.height);
    }
    bool IsNoPicture(const FFGLTextureStruct& texture) const {
        // The deleted name counts while GL has not handed it out again.
        return texture.Handle == 0 || (texture.Handle == deletedTexture_ && !glIsTexture(deletedTexture_)) ||
               texture.Handle == arrayTexture_ ||
               texture.Handle == emptyTexture_ || texture.Handle >= kUnusedName ||
               (texture.Handle == tinyTexture_ && (texture.Width > 4 || texture.Height > 4));
    }

    FFGLViewportStruct AnyViewport() {
        FFGLViewportStruct viewport{0, 0, FFUInt32(picture_.width), FFUInt32(picture_.height)};
        if (Chance(0.3)) viewport.x = AnySize();
        if (Chance(0.3)) viewport.y = AnySize();
        if (Chance(0.4)) viewport.width = AnySize();
        if (Chance(0.4)) viewport.height = AnySize();
        return viewport;
    }

    // The host binds its framebuffer and sets a viewport before each frame;
    // sometimes not the picture's size, and sometimes beside the framebuffer.
    void HostPrepareFrame() {
        frame_.BindOutput();
        if (Chance(0.2)) glViewport(GLint(Pick(64)) - 32, GLint(Pick(64)) - 32, GLsizei(Pick(256)), GLsizei(Pick(256)));
    }

    FFUInt32 AnyCode();
    void OneCall(int call);

    std::mt19937 random_{20261214};
    Picture picture_;
    HostFrame frame_;
    GLuint deletedTexture_ = 0, arrayTexture_ = 0, emptyTexture_ = 0, tinyTexture_ = 0;
    FFUInt32 paramCount_ = 0;
    std::vector<FFInstanceID> live_;
    std::vector<FFInstanceID> stale_;
    int frames_ = 0;
    int failedCalls_ = 0;
};

FFUInt32 PlugMainFuzz::AnyCode() {
    for (;;) {
        if (Chance(0.08)) return static_cast<FFUInt32>(Chance(0.5) ? Pick(64) : Bits());
        const FFUInt32 code = kKnownCodes[Pick(sizeof(kKnownCodes) / sizeof(kKnownCodes[0]))];
        // Making and dropping instances costs far more than any other call;
        // a quarter of their turns is plenty.
        if ((code == FF_INSTANTIATE_GL || code == FF_DEINSTANTIATE_GL) && !Chance(0.25)) continue;
        // Frames are where most can go wrong: a second turn.
        if (code == FF_PROCESS_OPENGL || Chance(0.5)) return code;
    }
}

void PlugMainFuzz::OneCall(int call) {
    const FFUInt32 code = AnyCode();
    bool live = false;
    FFInstanceID instance = AnyInstance(&live);
    SCOPED_TRACE("call " + std::to_string(call) + ", code " + std::to_string(code) + (live ? ", live instance" : ""));

    // Every argument record a code may read, filled at random; the host's own
    // GL calls happen before its state is taken.
    FFMixed input = UIntWord(AnyIndex(paramCount_));
    SetParameterStruct setParameter{AnyIndex(paramCount_), UIntWord(FloatToBits(AnyFloat()))};
    const size_t bufferSize = Chance(0.6) ? Pick(40) : Pick(300);
    GuardedBuffer buffer(bufferSize);
    GetStringStruct getString{AnyIndex(paramCount_), {buffer.Address(), static_cast<FFUInt32>(bufferSize)}};
    if (Chance(0.05)) getString.stringBuffer.address = nullptr;
    GetRangeStruct getRange{AnyIndex(paramCount_), {-7.f, -7.f}};
    GetParameterElementNameStruct element{AnyIndex(paramCount_), AnyIndex(8)};
    FFGLViewportStruct viewport = AnyViewport();
    SetBeatinfoStruct beat{AnyFloat(), AnyFloat()};
    const char* hostNames[] = {nullptr, "", "Fuzz Host", "a host name far longer than any field a plugin keeps"};
    SetHostinfoStruct hostInfo{hostNames[Pick(4)], hostNames[Pick(4)]};
    const double times[] = {NAN, INFINITY, -INFINITY, -1.0, 0.0, 1e300, 1e-300};
    double time = Chance(0.3) ? times[Pick(7)] : frames_ / 30.0;
    FFGLTextureStruct textures[3] = {AnyTexture(), AnyTexture(), AnyTexture()};
    FFGLTextureStruct* texturePointers[3] = {&textures[0], Chance(0.2) ? nullptr : &textures[1], &textures[2]};
    ProcessOpenGLStruct process{Chance(0.8) ? 1u : Pick(4), texturePointers, AnySize()};
    if (Chance(0.05)) process.inputTextures = nullptr;
    if (Chance(0.05)) texturePointers[0] = nullptr;

    void* record = nullptr;
    switch (code) {
        case FF_SET_PARAMETER: record = &setParameter; break;
        case FF_GET_PARAM_GROUP: case FF_GET_PARAM_DISPLAY_NAME: record = &getString; break;
        case FF_GET_RANGE: record = &getRange; break;
        case FF_GET_PARAMETER_ELEMENT_NAME: case FF_GET_PARAMETER_ELEMENT_VALUE: record = &element; break;
        case FF_INSTANTIATE_GL: case FF_RESIZE: record = &viewport; break;
        case FF_SET_BEATINFO: record = &beat; break;
        case FF_SET_HOSTINFO: record = &hostInfo; break;
        case FF_SET_TIME: record = &time; break;
        case FF_PROCESS_OPENGL: record = &process; HostPrepareFrame(); break;
        default: break;
    }
    if (record != nullptr) input = PointerWord(Chance(0.05) ? nullptr : record);
    // The one cap on the fuzz: host memory. Past it, instantiation gets no viewport.
    if (code == FF_INSTANTIATE_GL && live_.size() >= kLiveInstancesAtMost) input = PointerWord(nullptr);

    const bool proper = IsProperPicture(textures[0]);
    const bool noPicture = IsNoPicture(textures[0]);
    const HostGLState before = HostGLState::Read();
    ASSERT_EQ(before.error, static_cast<unsigned>(GL_NO_ERROR));
    const FFMixed answer = plugin_.Call(code, input, instance);
    const HostGLState after = HostGLState::Read();
    EXPECT_EQ(after, before) << "the host's GL state changed, or a GL error was left behind";
    EXPECT_TRUE(buffer.GuardsIntact()) << "written outside a " << bufferSize << "-byte string buffer";

    const bool noRecord = record != nullptr && input.PointerValue == nullptr;
    if (IsInstanceCode(code) && !live) {
        EXPECT_EQ(answer.UIntValue, FF_FAIL) << "an instance call on an instance that is not live";
        return;
    }
    if (noRecord && code != FF_INSTANTIATE_GL) {
        EXPECT_EQ(answer.UIntValue, FF_FAIL) << "a call without its argument record";
        return;
    }
    switch (code) {
        case FF_INSTANTIATE_GL:
            if (answer.UIntValue != FF_FAIL && answer.PointerValue != nullptr) {
                live_.push_back(answer.PointerValue);
                // The allocator may hand a freed instance's address out again.
                stale_.erase(std::remove(stale_.begin(), stale_.end(), answer.PointerValue), stale_.end());
            } else {
                EXPECT_TRUE(noRecord) << "a proper instantiation was refused";
            }
            break;
        case FF_DEINSTANTIATE_GL:
            EXPECT_EQ(answer.UIntValue, FF_SUCCESS);
            live_.erase(std::find(live_.begin(), live_.end(), instance));
            stale_.push_back(instance);
            break;
        case FF_PROCESS_OPENGL: {
            frames_ += 1;
            const bool oneInput = process.numInputTextures >= 1 && process.inputTextures != nullptr &&
                                  texturePointers[0] != nullptr;
            if (!oneInput || noPicture) {
                EXPECT_EQ(answer.UIntValue, FF_FAIL) << "a frame without a usable picture, handle " << textures[0].Handle;
            } else if (proper) {
                const FFGLTextureStruct& t = textures[0];
                GLint v[4];
                glGetIntegerv(GL_VIEWPORT, v);
                EXPECT_EQ(answer.UIntValue, FF_SUCCESS)
                    << "a proper frame was refused: " << t.Width << "x" << t.Height << " in " << t.HardwareWidth << "x"
                    << t.HardwareHeight << ", viewport " << v[0] << "," << v[1] << "," << v[2] << "," << v[3];
            }
            break;
        }
        case FF_SET_PARAMETER:
        case FF_GET_PARAMETER: {
            const FFUInt32 which = code == FF_SET_PARAMETER ? setParameter.ParameterNumber : input.UIntValue;
            const PluginParam* param = Param(which);
            if (param == nullptr) {
                if (code == FF_SET_PARAMETER) {
                    EXPECT_EQ(answer.UIntValue, FF_FAIL);
                }
                break;
            }
            if (code == FF_SET_PARAMETER) {
                EXPECT_EQ(answer.UIntValue, FF_SUCCESS);
            }
            const float value = plugin_.GetParam(instance, which);
            EXPECT_TRUE(std::isfinite(value) && value >= param->minimum && value <= param->maximum)
                << param->name << " holds " << value << " outside " << param->minimum << ".." << param->maximum;
            break;
        }
        case FF_GET_PARAMETER_DISPLAY:
            if (Param(input.UIntValue) != nullptr) {
                EXPECT_TRUE(ReadableText(answer.PointerValue));
            }
            break;
        case FF_GET_PARAMETER_NAME:
            if (const PluginParam* param = Param(input.UIntValue))
                EXPECT_TRUE(ReadableText(answer.PointerValue) && param->name == static_cast<const char*>(answer.PointerValue));
            else
                EXPECT_EQ(answer.UIntValue, FF_FAIL);
            break;
        case FF_GET_PARAM_GROUP:
        case FF_GET_PARAM_DISPLAY_NAME:
            if (const PluginParam* param = Param(getString.parameterNumber)) {
                if (getString.stringBuffer.address == nullptr) {
                    EXPECT_EQ(answer.UIntValue, FF_FAIL);
                } else {
                    EXPECT_EQ(answer.UIntValue, FF_SUCCESS);
                    const std::string& text = code == FF_GET_PARAM_GROUP ? param->group : param->displayName;
                    EXPECT_TRUE(buffer.HoldsPrefixOf(text)) << "'" << text << "' into " << bufferSize << " bytes";
                }
            } else {
                EXPECT_EQ(answer.UIntValue, FF_FAIL);
            }
            break;
        case FF_GET_RANGE:
            if (const PluginParam* param = Param(getRange.parameterNumber)) {
                EXPECT_EQ(answer.UIntValue, FF_SUCCESS);
                EXPECT_EQ(getRange.range.min, param->minimum);
                EXPECT_EQ(getRange.range.max, param->maximum);
            } else {
                EXPECT_EQ(answer.UIntValue, FF_FAIL);
                EXPECT_EQ(getRange.range.min, -7.f) << "a refused range request was written";
            }
            break;
        case FF_GET_PARAMETER_ELEMENT_NAME: {
            const PluginParam* param = Param(element.ParameterNumber);
            if (param != nullptr && element.ElementNumber < param->elementNames.size())
                EXPECT_TRUE(ReadableText(answer.PointerValue) &&
                            param->elementNames[element.ElementNumber] == static_cast<const char*>(answer.PointerValue));
            else
                EXPECT_EQ(answer.UIntValue, FF_FAIL);
            break;
        }
        case FF_GET_INFO:
        case FF_GET_EXTENDED_INFO:
            EXPECT_NE(answer.PointerValue, nullptr);
            break;
        case FF_GET_PLUGIN_SHORT_NAME:
            EXPECT_TRUE(ReadableText(answer.PointerValue));
            break;
        default:
            if (std::find(std::begin(kKnownCodes), std::end(kKnownCodes), code) == std::end(kKnownCodes)) {
                EXPECT_EQ(answer.UIntValue, FF_FAIL) << "an unknown function code was accepted";
            }
            break;
    }
}

TEST_F(PlugMainFuzz, ThousandsOfRandomCallsKeepEveryPromise) {
    for (int i = 0; i < 2; ++i) live_.push_back(Instantiate(picture_.width, picture_.height));
    ASSERT_FALSE(HasFailure());
    instances_.clear();  // the fuzz deinstantiates them itself
    for (int call = 0; call < kCalls && !HasFatalFailure(); ++call) {
        OneCall(call);
        // A failing stream of calls shows its first few faults, not thousands.
        if (testing::Test::HasFailure() && ++failedCalls_ > 5) break;
    }
    RecordProperty("frames", frames_);

    // Whatever happened, every live instance still draws a proper frame and goes cleanly.
    FFGLTextureStruct input = frame_.Input();
    for (FFInstanceID instance : live_) {
        frame_.BindOutput();
        EXPECT_EQ(plugin_.Process(instance, &input, frame_.Framebuffer()), FF_SUCCESS);
        EXPECT_EQ(plugin_.Deinstantiate(instance), FF_SUCCESS);
    }
    live_.clear();
    FFInstanceID fresh = Instantiate(picture_.width, picture_.height);
    ASSERT_NE(fresh, nullptr);
    frame_.BindOutput();
    EXPECT_EQ(plugin_.Process(fresh, &input, frame_.Framebuffer()), FF_SUCCESS);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::printf("fuzz: %d calls, %d frames\n", kCalls, frames_);
}

}  // namespace
