// The parameter table and parameter calls exactly as a host sees them through
// plugMain of the built plugin.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/plugin_test.h"

namespace {

// Holds the plugin's parameter interface to a fixed table of forty rows. One test compares the
// table the client read from the plugin with kExpected; others create an instance and set, get and
// display values; the rest send raw calls with indexes past the table or with tight string
// buffers. A row's position in kExpected is the parameter's index, and Labels, the set cases and
// the literal indexes in the tests all rely on it. Inserting or moving a row therefore means
// renumbering those as well.
struct ExpectedParam {
    const char* name;
    const char* displayName;
    const char* group;
    FFUInt32 type;
    float minimum, maximum, defaultValue;
};

const FFUInt32 kStd = FF_TYPE_STANDARD, kOpt = FF_TYPE_OPTION, kBool = FF_TYPE_BOOLEAN;

// The table every host must read, in index order.
const ExpectedParam kExpected[] = {
    {"Smooth Model", "Smooth Model", "Base Beauty", kOpt, 0, 3, 0},
    {"Blur Level", "Blur Level", "Base Beauty", kStd, 0, 100, 55},
    {"Color Level", "Color Level", "Base Beauty", kStd, 0, 100, 0},
    {"Red Level", "Red Level", "Base Beauty", kStd, 0, 100, 0},
    {"Face Threed", "Face Threed", "Base Beauty", kStd, 0, 100, 0},
    {"Eye Bright", "Eye Bright", "Base Beauty", kStd, 0, 100, 20},
    {"Tooth Whiten", "Tooth Whiten", "Base Beauty", kStd, 0, 100, 0},
    {"Remove Pouch", "Remove Pouch Strength", "Base Beauty", kStd, 0, 100, 0},
    {"Remove Folds", "Remove Nasolabial Folds Strength", "Base Beauty", kStd, 0, 100, 0},
    {"Cheek Thinning", "Cheek Thinning", "Advance Beauty", kStd, 0, 100, 26},
    {"Eye Enlarging", "Eye Enlarging", "Advance Beauty", kStd, 0, 100, 15},
    {"Eye Circle", "Intensity Eye Circle", "Advance Beauty", kStd, 0, 100, 0},
    {"Chin", "Intensity Chin", "Advance Beauty", kStd, -50, 50, -8},
    {"Forehead", "Intensity Forehead", "Advance Beauty", kStd, -50, 50, 4},
    {"Nose", "Intensity Nose", "Advance Beauty", kStd, 0, 100, 11},
    {"Mouth", "Intensity Mouth", "Advance Beauty", kStd, -50, 50, 0},
    {"Lip Thick", "Intensity Lip Thick", "Advance Beauty", kStd, -50, 50, 0},
    {"CheekV", "CheekV", "Advance Beauty", kStd, 0, 100, 0},
    {"Cheek Narrow", "Cheek Narrow", "Advance Beauty", kStd, 0, 100, 0},
    {"Cheek Short", "Cheek Short", "Advance Beauty", kStd, 0, 100, 0},
    {"Cheek Small", "Cheek Small", "Advance Beauty", kStd, 0, 100, 0},
    {"Cheekbones", "Intensity Cheekbones", "Advance Beauty", kStd, 0, 100, 0},
    {"Philtrum", "Intensity Philtrum", "Advance Beauty", kStd, -50, 50, 0},
    {"Smile", "Intensity Smile", "Advance Beauty", kStd, 0, 100, 0},
    {"Jaw", "Jaw", "Advance Beauty", kStd, 0, 100, 0},
    {"Makeup Look", "Makeup Look", "Makeup", kOpt, 0, 6, 0},
    {"Makeup Amount", "Makeup Amount", "Makeup", kStd, 0, 100, 70},
    {"Foundation", "Foundation", "Makeup", kStd, 0, 100, 45},
    {"Lipstick", "Lipstick", "Makeup", kStd, 0, 100, 0},
    {"Lip Color", "Lip Color", "Makeup", kOpt, 0, 5, 0},
    {"Blush", "Blush", "Makeup", kStd, 0, 100, 0},
    {"Eyeshadow", "Eyeshadow", "Makeup", kStd, 0, 100, 0},
    {"Eyebrow", "Eyebrow", "Makeup", kStd, 0, 100, 0},
    {"Face Size", "Face Size", "Settings", kOpt, 0, 1, 0},
    {"Max Face Number", "Max Face Number", "Settings", kOpt, 0, 7, 3},
    {"Head Way", "Head Way", "Settings", kOpt, 0, 3, 0},
    {"Anti-Flicker", "Anti-Flicker", "Settings", kStd, 0, 100, 80},
    {"Show Face Mesh", "Show Face Mesh", "Settings", kBool, 0, 1, 0},
    {"All Skin", "All Skin (side / back views)", "Settings", kBool, 0, 1, 1},
    {"Alpha", "Alpha", "Settings", kOpt, 0, 1, 0},
};

// A label's position is the value that selects it, so a list needs maximum + 1 entries: index 25
// has maximum 6 and seven labels. Sliders and booleans fall to the empty list, and the table test
// then demands that the plugin reports no element names for them.
std::vector<std::string> Labels(FFUInt32 index) {
    switch (index) {
        case 0: return {"Clear Smooth", "Heavy Smooth", "Fine Smooth", "Balance Smooth"};
        case 25: return {"None", "Natural", "Coral", "Pink", "Rose Red", "Men Natural", "Men K-Style"};
        case 29: return {"Rose", "Coral", "Red", "Pink", "Nude", "Berry"};
        case 33: return {"Small", "Large"};
        case 34: return {"1", "2", "3", "4", "5", "6", "7", "8"};
        case 35: return {"Up", "Left", "Down", "Right"};
        case 39: return {"Picture", "Person"};
        default: return {};
    }
}

class PluginParams : public PluginTest {};

// Identity, capabilities and table are read without creating an instance, as a host can do before
// it uses the effect.
TEST_F(PluginParams, HostReadsTheWholeTable) {
    EXPECT_EQ(plugin_.Name(), "Velvora");
    EXPECT_EQ(plugin_.UniqueId(), "VLVR");
    EXPECT_EQ(plugin_.Info().PluginType, FF_EFFECT);
    EXPECT_EQ(plugin_.Info().APIMajorVersion, 2u);
    EXPECT_EQ(plugin_.Info().APIMinorVersion, 1u);
    EXPECT_EQ(plugin_.ExtendedInfo().PluginMajorVersion, 2u);
    EXPECT_EQ(plugin_.ExtendedInfo().PluginMinorVersion, 0u);
    // Minimum and maximum are both 1, so the effect takes exactly one input picture.
    EXPECT_EQ(plugin_.Capability(FF_CAP_MINIMUM_INPUT_FRAMES), 1u);
    EXPECT_EQ(plugin_.Capability(FF_CAP_MAXIMUM_INPUT_FRAMES), 1u);
    EXPECT_EQ(plugin_.Capability(FF_CAP_PROCESS_OPENGL), FF_SUPPORTED);

    const std::vector<PluginParam>& params = plugin_.Params();
    // The size check has to stop the test, because the loop runs over params.size() and indexes
    // kExpected with the same number; a longer table would read past its end.
    ASSERT_EQ(params.size(), std::size(kExpected));
    for (FFUInt32 i = 0; i < params.size(); ++i) {
        const ExpectedParam& want = kExpected[i];
        const PluginParam& got = params[i];
        SCOPED_TRACE("parameter " + std::to_string(i) + " " + want.name);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.displayName, want.displayName);
        EXPECT_EQ(got.group, want.group);
        EXPECT_EQ(got.type, want.type);
        // Exact float comparison works here because the table's limits and defaults are whole
        // numbers that a float holds exactly.
        EXPECT_EQ(got.minimum, want.minimum);
        EXPECT_EQ(got.maximum, want.maximum);
        // Stored in the parameter's own range, not squeezed into 0..1.
        EXPECT_EQ(got.defaultValue, want.defaultValue);
        // An option's element values count up from 0 in label order, so the value a host sends is
        // also the label's position. For Lip Color, element 2 has the value 2 and the label "Red".
        std::vector<std::string> labels = Labels(i);
        EXPECT_EQ(got.elementNames, labels);
        for (size_t e = 0; e < got.elementValues.size(); ++e) EXPECT_EQ(got.elementValues[e], float(e));
    }
}

TEST_F(PluginParams, NewInstanceHoldsDefaultsAndShowsThem) {
    FFInstanceID instance = Instantiate(64, 64);
    ASSERT_NE(instance, nullptr);
    // Values are read back before anything is set, so these are the ones a new instance starts
    // with.
    for (FFUInt32 i = 0; i < std::size(kExpected); ++i)
        EXPECT_EQ(plugin_.GetParam(instance, i), kExpected[i].defaultValue) << kExpected[i].name;
    EXPECT_EQ(plugin_.DisplayText(instance, 1), "55");
    EXPECT_EQ(plugin_.DisplayText(instance, 12), "-8");
    EXPECT_EQ(plugin_.DisplayText(instance, 0), "Clear Smooth");
    EXPECT_EQ(plugin_.DisplayText(instance, 33), "Small");
    // The default value is 3, but the labels of this option count from one, so value 3 shows as
    // "4".
    EXPECT_EQ(plugin_.DisplayText(instance, 34), "4");
    // Booleans show Off and On although the table lists no element names for them.
    EXPECT_EQ(plugin_.DisplayText(instance, 37), "Off");
    EXPECT_EQ(plugin_.DisplayText(instance, 38), "On");
    EXPECT_EQ(plugin_.DisplayText(instance, 39), "Picture");
}

// One set call with the value read back afterwards and the text shown for it. The rows run in
// order on one instance, so a row may depend on the one before: the non-finite rows expect the
// 54.5 stored just above them.
struct SetCase {
    FFUInt32 index;
    float value;
    float stored;
    const char* display;
};

TEST_F(PluginParams, SetClampsRoundsAndDisplays) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const SetCase cases[] = {
        {1, 150.f, 100.f, "100"},         // above the range
        {1, -3.f, 0.f, "0"},              // below it
        {1, 54.5f, 54.5f, "55"},          // stored as sent, shown rounded half away from zero
        {1, nan, 54.5f, "55"},            // not finite: kept
        {1, infinity, 54.5f, "55"},
        {1, -infinity, 54.5f, "55"},
        {12, -7.5f, -7.5f, "-8"},         // negative halves round away from zero
        {12, -80.f, -50.f, "-50"},
        {25, 2.5f, 3.f, "Pink"},          // options round first
        {25, 9.f, 6.f, "Men K-Style"},    // then clamp
        {25, -0.5f, 0.f, "None"},
        {0, 1.5f, 2.f, "Fine Smooth"},
        {34, 0.4f, 0.f, "1"},
        {37, 0.5f, 0.f, "Off"},           // booleans: above one half is on
        {37, 0.51f, 1.f, "On"},
        {38, 0.f, 0.f, "Off"},
        {38, 7.f, 1.f, "On"},
        {39, 0.6f, 1.f, "Person"},
        {39, 0.4f, 0.f, "Picture"},
    };
    FFInstanceID instance = Instantiate(64, 64);
    ASSERT_NE(instance, nullptr);
    for (const SetCase& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index) + " set to " + std::to_string(c.value));
        // Clamped and non-finite values are answered with success too; only the value read back
        // tells whether the set changed anything.
        EXPECT_EQ(plugin_.SetParam(instance, c.index, c.value), FF_SUCCESS);
        // NaN equals nothing, itself included, so a NaN that got stored would fail this
        // comparison.
        EXPECT_EQ(plugin_.GetParam(instance, c.index), c.stored);
        EXPECT_EQ(plugin_.DisplayText(instance, c.index), c.display);
    }
}

// Both instances exist before the set, so storage shared between them would show as 80 in the
// second instead of its default 55.
TEST_F(PluginParams, InstancesKeepTheirOwnValues) {
    FFInstanceID first = Instantiate(64, 64);
    FFInstanceID second = Instantiate(64, 64);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(plugin_.SetParam(first, 1, 80.f), FF_SUCCESS);
    EXPECT_EQ(plugin_.GetParam(first, 1), 80.f);
    EXPECT_EQ(plugin_.GetParam(second, 1), 55.f);
}

TEST_F(PluginParams, IndexPastTheTableIsRefused) {
    FFInstanceID instance = Instantiate(64, 64);
    ASSERT_NE(instance, nullptr);
    // 40 is the first index past the table and 0xFFFFFFFF the largest possible; the latter would
    // turn into -1 in a signed comparison and wrap to 0 if one were added.
    for (FFUInt32 index : {40u, 41u, 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE("index " + std::to_string(index));
        EXPECT_EQ(plugin_.SetParam(instance, index, 1.f), FF_FAIL);
        // 0 is also a legal value for many parameters, so a host cannot tell a refusal from this
        // answer alone.
        EXPECT_EQ(plugin_.GetParam(instance, index), 0.f);
        // The display text is returned as a pointer, so the refusal here is null and not FF_FAIL.
        EXPECT_EQ(plugin_.Call(FF_GET_PARAMETER_DISPLAY, index, instance).PointerValue, nullptr);
        EXPECT_EQ(plugin_.Call(FF_GET_PARAMETER_NAME, index).UIntValue, FF_FAIL);
        EXPECT_EQ(plugin_.Call(FF_GET_PARAMETER_TYPE, index).UIntValue, FF_FAIL);
        EXPECT_EQ(plugin_.Call(FF_GET_PARAMETER_DEFAULT, index).UIntValue, FF_FAIL);
        EXPECT_EQ(plugin_.Call(FF_GET_NUM_PARAMETER_ELEMENTS, index).UIntValue, FF_FAIL);
        GetRangeStruct range{index, {0.f, 1.f}};
        EXPECT_EQ(plugin_.Call(FF_GET_RANGE, &range).UIntValue, FF_FAIL);
        char text[32] = {0};
        // The limit of 31 leaves the last of the 32 zeroed bytes alone, so the text stays
        // terminated whatever is written within it. The same request serves both calls below.
        GetStringStruct group{index, {text, 31}};
        EXPECT_EQ(plugin_.Call(FF_GET_PARAM_GROUP, &group).UIntValue, FF_FAIL);
        EXPECT_EQ(plugin_.Call(FF_GET_PARAM_DISPLAY_NAME, &group).UIntValue, FF_FAIL);
    }
    // The table itself is untouched.
    EXPECT_EQ(plugin_.GetParam(instance, 38), 1.f);
    // Each refused set sent 1, so an index clamped to the last entry would have turned this 0 into
    // 1.
    EXPECT_EQ(plugin_.GetParam(instance, 39), 0.f);
}

TEST_F(PluginParams, NoTextParameters) {
    FFInstanceID instance = Instantiate(64, 64);
    ASSERT_NE(instance, nullptr);
    for (const PluginParam& param : plugin_.Params()) EXPECT_NE(param.type, FF_TYPE_TEXT) << param.name;
    // A host sending text to a parameter the plugin does not have is refused.
    char text[] = "hello";
    SetParameterStruct set{};
    // 40 is one past the last index, so the call is refused for its index.
    set.ParameterNumber = 40;
    set.NewParameterValue.PointerValue = text;
    EXPECT_EQ(plugin_.Call(FF_SET_PARAMETER, &set, instance).UIntValue, FF_FAIL);
}

// Group and display-name queries as a host built on the FFGL SDK makes them:
// it tests the answer for FF_SUCCESS, zeroes its buffer, and lets the plugin
// write maxToWrite bytes at most. Canary bytes follow the declared buffer.
struct StringQuery {
    FFUInt32 code;
    // Pointer to the column of ExpectedParam that holds the expected answer, which lets one loop
    // check both queries.
    const char* ExpectedParam::*text;
};
const StringQuery kStringQueries[] = {{FF_GET_PARAM_GROUP, &ExpectedParam::group},
                                      {FF_GET_PARAM_DISPLAY_NAME, &ExpectedParam::displayName}};

// Makes one query and returns the text found within maxToWrite. The plugin's answer and the state
// of the canaries come back through the two pointers, which must not be null.
std::string QueryText(const PluginClient& plugin, FFUInt32 code, FFUInt32 index, FFUInt32 maxToWrite,
                      FFUInt32* answer, bool* canariesKept) {
    constexpr char kCanary = '\x5A';
    // The 16 extra bytes keep their canary value, so a small overrun lands in memory the vector
    // owns and can be seen. With maxToWrite 0 the whole buffer is canary.
    std::vector<char> buffer(maxToWrite + 16, kCanary);
    std::fill(buffer.begin(), buffer.begin() + maxToWrite, '\0');
    GetStringStruct request{index, {buffer.data(), maxToWrite}};
    *answer = plugin.Call(code, &request).UIntValue;
    *canariesKept = std::all_of(buffer.begin() + maxToWrite, buffer.end(), [](char c) { return c == kCanary; });
    // A text that fills the buffer has no terminator in it, so the length search must stop at
    // maxToWrite.
    return std::string(buffer.data(), strnlen(buffer.data(), maxToWrite));
}

TEST_F(PluginParams, StringQueriesFollowTheHostBuffer) {
    for (const StringQuery& query : kStringQueries) {
        for (FFUInt32 i = 0; i < std::size(kExpected); ++i) {
            const std::string text = kExpected[i].*query.text;
            // No text in the table is empty, so length - 1 cannot wrap below zero; the shortest,
            // "Jaw", gives 2.
            const FFUInt32 length = static_cast<FFUInt32>(text.size());
            SCOPED_TRACE("code " + std::to_string(query.code) + " parameter " + std::to_string(i) + " " + text);
            // Roomy, exactly the text's length, one byte short, tiny, none.
            for (FFUInt32 room : {length + 40, length, length - 1, 4u, 1u, 0u}) {
                SCOPED_TRACE("maxToWrite " + std::to_string(room));
                // Both results start out as failures, so they pass only if QueryText sets them.
                FFUInt32 answer = FF_FAIL;
                bool canariesKept = false;
                const std::string got = QueryText(plugin_, query.code, i, room, &answer, &canariesKept);
                EXPECT_EQ(answer, FF_SUCCESS);
                EXPECT_TRUE(canariesKept) << "written past maxToWrite";
                // A short buffer gets the leading part and still counts as success: "Base Beauty"
                // with room for 4 gives "Base". When room exceeds the length, substr returns the
                // whole text.
                EXPECT_EQ(got, text.substr(0, room));
            }
        }
    }
}

// The same query, this time sent with an instance. Parameter 8 has a display name longer than 6
// bytes, so it is cut to "Remove", and the two bytes after the limit must stay 'x': no terminator
// is added there.
TEST_F(PluginParams, InstanceDisplayNameQueryFollowsTheHostBuffer) {
    FFInstanceID instance = Instantiate(32, 32);
    ASSERT_NE(instance, nullptr);
    char text[8];
    std::fill(std::begin(text), std::end(text), 'x');
    GetStringStruct request{8, {text, 6}};
    EXPECT_EQ(plugin_.Call(FF_GET_PARAM_DISPLAY_NAME, &request, instance).UIntValue, FF_SUCCESS);
    EXPECT_EQ(std::string(text, 6), "Remove");
    EXPECT_EQ(text[6], 'x');
    EXPECT_EQ(text[7], 'x');
}

}  // namespace
