// Fixture for tests that drive the built plugin as a host does: a headless GL
// context and Velvora.so loaded through plugMain. Instances made through it
// are deinstantiated at the end of the test.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "host/plugin_client.h"
#include "tests/support/gl_test.h"

class HostFrame;

class PluginTest : public GlTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Instantiates with a viewport of the given size; the test fails on null.
    FFInstanceID Instantiate(int width, int height);
    // Deinstantiates an instance made by Instantiate.
    void Deinstantiate(FFInstanceID instance);
    // One instance's life as a host adding and removing the effect lives it:
    // made at 64x48, "Max Face Number" set from index (the face slots change
    // with it), two frames of the frame's input, gone.
    void InstanceCycle(HostFrame& frame, int index);

    PluginClient plugin_;
    std::vector<FFInstanceID> instances_;
};

// The host's GL state around a plugin call: what the plugin must give back.
// Every field by name, so a difference says which binding changed.
struct HostGLState {
    std::vector<std::pair<std::string, long long>> fields;
    unsigned error = 0;

    static HostGLState Read();  // takes the pending GL error, if any
};

bool operator==(const HostGLState& a, const HostGLState& b);
std::ostream& operator<<(std::ostream& out, const HostGLState& state);

// What a busy host has bound when it calls the plugin: a program and vertex
// array of its own, buffers, textures on several units with another unit
// active, a renderbuffer, a framebuffer it reads from besides the one the
// plugin draws into, a scissor box, blending, the scissor test and sRGB
// writes switched on, a colour mask and pixel-store alignments of its own.
class BusyHost {
public:
    BusyHost() = default;
    BusyHost(const BusyHost&) = delete;
    BusyHost& operator=(const BusyHost&) = delete;
    ~BusyHost() { Release(); }

    bool Create();
    void Release();
    // Binds all of it, with drawFramebuffer for drawing and the viewport
    // given; answers the state the plugin must give back.
    HostGLState Bind(unsigned drawFramebuffer, int x, int y, int width, int height) const;
    // Back to a quiet context: nothing bound, everything off.
    void Unbind() const;
    unsigned ReadFramebuffer() const { return readFramebuffer_; }

private:
    unsigned program_ = 0, vertexArray_ = 0, buffers_[3] = {0, 0, 0}, textures_[3] = {0, 0, 0};
    unsigned renderbuffer_ = 0, readFramebuffer_ = 0;
};

// A plugin test whose host is busy (BusyHost), made before and released after each test.
class BusyHostTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        ASSERT_TRUE(host_.Create());
    }
    void TearDown() override {
        host_.Unbind();
        host_.Release();
        PluginTest::TearDown();
    }

    BusyHost host_;
};
