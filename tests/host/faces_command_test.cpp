// velvora faces: the effect run through plugMain over a picture, its face
// tables reported as JSON.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/child_process.h"

namespace {

// The command goes through the shell, so a caller quotes values with spaces itself. The status is
// the raw wait status from pclose, good for comparing with zero but not an exit code; -1 means the
// pipe could not be opened.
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

}  // namespace

TEST(FacesCommand, ReportsTheTrackedFaceOfAStillPicture) {
    // The process id keeps test processes running at the same time from overwriting one another's
    // report.
    const std::string json = "/tmp/velvora_faces_" + std::to_string(getpid()) + ".json";
    int status = 0;
    const std::string out =
        RunFaces(std::string(VELVORA_SOURCE_DIR) + "/tests/data/sample.jpg --frames 12 --set \"Anti-Flicker=0\"", json, &status);
    ASSERT_EQ(status, 0) << out;
    // Frames count from zero, so the twelfth and last one is frame 11.
    EXPECT_NE(out.find("frame 11: 1 face"), std::string::npos) << out;
    const std::string text = ReadFile(json);
    std::remove(json.c_str());
    // With exceptions off, a syntax error yields a discarded value, which the next line turns into
    // a test failure.
    const nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << "not valid JSON";
    EXPECT_EQ(report["width"], 512);
    ASSERT_EQ(report["frames"].size(), 1u) << "a still picture reports its last frame only";
    const nlohmann::json& frame = report["frames"][0];
    EXPECT_EQ(frame["frame"], 11);
    ASSERT_EQ(frame["faces"].size(), 1u);
    const nlohmann::json& face = frame["faces"][0];
    EXPECT_EQ(face["slot"], 0);
    EXPECT_EQ(face["active"], true);
    EXPECT_EQ(face["age"], 12);
    const nlohmann::json& landmarks = face["landmarks"];
    ASSERT_EQ(landmarks.size(), 468u);
    // Nose tip and chin where a person puts them on this photograph.
    EXPECT_LT(std::hypot(landmarks[1][0].get<float>() - 224.f, landmarks[1][1].get<float>() - 128.f), 6.f);
    EXPECT_LT(std::hypot(landmarks[152][0].get<float>() - 226.f, landmarks[152][1].get<float>() - 177.f), 6.f);
    ASSERT_EQ(face["eyes"].size(), 4u);
    EXPECT_NEAR(face["eyes"][0].get<float>(), 225.f, 6.f);
    ASSERT_EQ(face["pose"]["rotation"].size(), 3u);
    // For a rotation matrix this element is the cosine of the angle between the x axis and its
    // image; above 0.95 the two lie less than about 18 degrees apart.
    EXPECT_GT(face["pose"]["rotation"][0][0].get<float>(), 0.95f);  // a frontal face
}

// The report is valid JSON whatever the input is called, and appears only
// when complete: a run that fails half-way leaves no report behind.
TEST(FacesCommand, ReportIsValidJsonForAnyNameAndAppearsOnlyWhole) {
    char pattern[] = "/tmp/velvora-faces-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    const std::string odd = (dir / "say \"cheese\" \\ caf\xe9.png").string();  // a quote, a backslash, no UTF-8
    std::filesystem::copy_file(std::string(VELVORA_SOURCE_DIR) + "/tests/data/coffee.png", odd);
    const std::string report = (dir / "report.json").string();
    ChildProcess run;
    std::string error;
    ASSERT_TRUE(run.Start({VELVORA_HOST_PATH, "faces", odd, "--frames", "1", "--json", report}, false, true, &error));
    run.ReadAll();
    ASSERT_EQ(run.Wait(), 0) << run.ErrorText();
    const nlohmann::json parsed = nlohmann::json::parse(ReadFile(report), nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << ReadFile(report);
    const std::string input = parsed["input"];
    // The search text stops before the byte that is not UTF-8, so the test does not pin what the
    // report puts in its place.
    EXPECT_NE(input.find("say \"cheese\" \\ caf"), std::string::npos) << input;
    // The cut video's run gets the same report path, so the old report must go before its absence
    // can mean anything.
    std::filesystem::remove(report);

    // A video cut in half: its first frames decode, then the run fails.
    ChildProcess ffmpeg;
    // Matroska can be read from the front without its end, while an MP4 as FFmpeg writes it by
    // default has its index last and would not open when halved.
    const std::string whole = (dir / "whole.mkv").string();
    ASSERT_TRUE(ffmpeg.Start({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "testsrc=duration=2:size=64x48:rate=25", "-pix_fmt", "yuv420p", whole},
                             false, false, &error));
    ASSERT_EQ(ffmpeg.Wait(), 0);
    const std::string bytes = ReadFile(whole);
    // The unnamed stream is closed at the end of the statement, so the bytes are written out
    // before the program starts.
    std::ofstream((dir / "cut.mkv").string(), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    ChildProcess cut;
    ASSERT_TRUE(cut.Start({VELVORA_HOST_PATH, "faces", (dir / "cut.mkv").string(), "--json", report}, false, true,
                          &error));
    cut.ReadAll();
    EXPECT_NE(cut.Wait(), 0) << "a cut video went through";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    // The three are the oddly named picture, whole.mkv and cut.mkv.
    EXPECT_EQ(left.size(), 3u) << "a report or a temporary file was left behind";
    EXPECT_FALSE(std::filesystem::exists(report));
    std::filesystem::remove_all(dir);
}

TEST(FacesCommand, RejectsAMissingInput) {
    int status = 0;
    RunFaces("/nonexistent/picture.png", "/tmp/unused.json", &status);
    EXPECT_NE(status, 0);
}
