// Fixture for tests that drive the built plugin as a host does: a headless GL
// context and Velvora.so loaded through plugMain. Instances made through it
// are deinstantiated at the end of the test.
#pragma once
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
struct HostGLState {
    int program = -1;
    int activeTexture = -1;
    int boundTextures = -1;  // 2D and 2D-array bindings on units 0..7 that are not 0
    int drawFramebuffer = -1;
    int readFramebuffer = -1;
    int vertexArray = -1;
    int viewport[4] = {0, 0, 0, 0};
    unsigned error = 0;

    static HostGLState Read();  // takes the pending GL error, if any
};

bool operator==(const HostGLState& a, const HostGLState& b);
std::ostream& operator<<(std::ostream& out, const HostGLState& state);
