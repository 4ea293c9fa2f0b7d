// velvora faces: the effect run through plugMain over a picture, its face
// tables reported as JSON.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string RunFaces(const std::string& arguments, const std::string& json, int* status) {
    const std::string command = std::string(VELVORA_HOST_PATH) + " faces " + arguments + " --json " + json + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (pipe != nullptr && std::fgets(buffer, sizeof(buffer), pipe) != nullptr) out += buffer;
    *status = pipe != nullptr ? pclose(pipe) : -1;
    return out;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The numbers of the JSON array that follows `key` (nulls skipped).
std::vector<float> NumbersAfter(const std::string& text, const std::string& key) {
    std::vector<float> numbers;
    size_t at = text.find(key);
    if (at == std::string::npos) return numbers;
    at = text.find('[', at);
    int depth = 0;
    for (size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[') ++depth;
        if (c == ']' && --depth == 0) break;
        if (c == '-' || (c >= '0' && c <= '9')) {
            char* end = nullptr;
            numbers.push_back(std::strtof(text.c_str() + i, &end));
            i = static_cast<size_t>(end - text.c_str()) - 1;
        }
    }
    return numbers;
}

}  // namespace

TEST(FacesCommand, ReportsTheTrackedFaceOfAStillPicture) {
    const std::string json = "/tmp/velvora_faces_" + std::to_string(getpid()) + ".json";
    int status = 0;
    const std::string out =
        RunFaces(std::string(VELVORA_SOURCE_DIR) + "/tests/data/sample.jpg --frames 12 --set \"Anti-Flicker=0\"", json, &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("frame 11: 1 face"), std::string::npos) << out;
    const std::string text = ReadFile(json);
    std::remove(json.c_str());
    EXPECT_NE(text.find("\"frame\": 11"), std::string::npos);
    EXPECT_EQ(text.find("\"frame\": 10"), std::string::npos) << "a still picture reports its last frame only";
    EXPECT_NE(text.find("\"slot\": 0, \"active\": true"), std::string::npos);
    EXPECT_NE(text.find("\"age\": 12"), std::string::npos);
    const std::vector<float> landmarks = NumbersAfter(text, "\"landmarks\"");
    ASSERT_EQ(landmarks.size(), 468u * 3u);
    // Nose tip and chin where a person puts them on this photograph.
    EXPECT_LT(std::hypot(landmarks[3 * 1] - 224.f, landmarks[3 * 1 + 1] - 128.f), 6.f);
    EXPECT_LT(std::hypot(landmarks[3 * 152] - 226.f, landmarks[3 * 152 + 1] - 177.f), 6.f);
    const std::vector<float> eyes = NumbersAfter(text, "\"eyes\"");
    ASSERT_EQ(eyes.size(), 4u);
    EXPECT_NEAR(eyes[0], 225.f, 6.f);
    const std::vector<float> rotation = NumbersAfter(text, "\"rotation\"");
    ASSERT_EQ(rotation.size(), 9u);
    EXPECT_GT(rotation[0], 0.95f);  // a frontal face
}

TEST(FacesCommand, RejectsAMissingInput) {
    int status = 0;
    RunFaces("/nonexistent/picture.png", "/tmp/unused.json", &status);
    EXPECT_NE(status, 0);
}
