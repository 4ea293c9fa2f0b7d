// The velvora binary as a user runs it: pictures and videos through the effect
// and back, and bad input answered with one error line, status 2 and no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "host/child_process.h"
#include "host/picture_file.h"
#include "host/video_pipe.h"
#include "tests/support/gl_test.h"

namespace fs = std::filesystem;

namespace {

// The -1 stays when the program could not be started, so neither a test expecting 0 nor one
// expecting 2 passes by accident.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// err holds Start's reason when the program does not start, and otherwise what the program wrote
// to its error stream. Output is read to its end before Wait, because a child blocked on a full
// pipe would not exit.
Result RunVelvora(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {VELVORA_HOST_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child;
    Result result;
    if (!child.Start(argv, false, true, &result.err)) return result;
    result.out = child.ReadAll();
    result.status = child.Wait();
    result.err = child.ErrorText();
    return result;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// A set makes the comparison independent of directory order. Subfolders count by name, but their
// contents are not listed.
std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A short test video made with ffmpeg's test source.
bool MakeVideo(const fs::path& path, const std::string& size, const std::string& extraFilter = "") {
    // Two seconds at 25 frames per second give 50 frames, the number the video test expects. True
    // means both that ffmpeg started and that it exited with 0.
    ChildProcess ffmpeg;
    std::string error;
    std::string source = "testsrc=duration=2:size=" + size + ":rate=25" + extraFilter;
    return ffmpeg.Start({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-pix_fmt", "yuv420p",
                         path.string()},
                        false, false, &error) &&
           ffmpeg.Wait() == 0;
}

// Read gives 1 for a frame and 0 at the end; another value ends the loop as a failure, with the
// frames read so far left in the vector. Frames are appended, so the caller passes an empty
// vector.
bool ReadAllFrames(const fs::path& path, VideoInfo* info, std::vector<Picture>* frames) {
    std::string error;
    VideoReader reader;
    if (!ProbeVideo(path.string(), info, &error) || !reader.Open(path.string(), *info, &error)) return false;
    Picture frame;
    int got;
    while ((got = reader.Read(&frame, &error)) == 1) frames->push_back(frame);
    return got == 0;
}

// The mean runs over the four bytes of a pixel, alpha included: colours off by 4 under equal alpha
// give 12 / 4 = 3. The pictures must have the same size, and a picture without pixels would divide
// zero by zero.
double MeanDifference(const Picture& a, const Picture& b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / double(a.rgba.size());
}

// A test body gets a new folder of its own, removed after it even when an assertion ends the body
// early. That lets tests compare the whole folder listing with a fixed set of names.
class VelvoraCli : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/velvora-cli-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Builds the path without looking for the file, so it serves for outputs and for inputs meant
    // to be missing. A trailing slash in the name is kept.
    std::string In(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(VelvoraCli, PictureWithoutFaceComesBackUnchanged) {
    Picture input;
    std::string error;
    ASSERT_TRUE(ReadPicture(TestDataPath("coffee.png"), &input, &error)) << error;

    Result run = RunVelvora({"run", TestDataPath("coffee.png"), In("out.png"), "--frames", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    Picture output;
    ASSERT_TRUE(ReadPicture(In("out.png"), &output, &error)) << error;
    ASSERT_EQ(output.width, input.width);
    ASSERT_EQ(output.height, input.height);
    // Exact equality is fair here because PNG is lossless and a picture without a face must pass
    // through untouched; the mean difference is just for the failure message.
    EXPECT_TRUE(output.rgba == input.rgba) << "mean difference " << MeanDifference(output, input);

    run = RunVelvora({"run", TestDataPath("coffee.png"), In("both.png"), "--side-by-side", "--frames", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    Picture both;
    ASSERT_TRUE(ReadPicture(In("both.png"), &both, &error)) << error;
    ASSERT_EQ(both.width, 2 * input.width);
    ASSERT_EQ(both.height, input.height);
    EXPECT_TRUE(both.rgba == SideBySide(input, input).rgba) << "before|after differs from the picture twice";

    run = RunVelvora({"run", TestDataPath("coffee.png"), In("out.jpg")});
    ASSERT_EQ(run.status, 0) << run.err;
    Picture jpeg;
    ASSERT_TRUE(ReadPicture(In("out.jpg"), &jpeg, &error)) << error;
    ASSERT_EQ(jpeg.width, input.width);
    ASSERT_EQ(jpeg.height, input.height);
    EXPECT_LT(MeanDifference(jpeg, input), 3.0);
    // The exact set also fails on a temporary file left beside the three outputs.
    EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"out.png", "both.png", "out.jpg"}));
}

TEST_F(VelvoraCli, VideoKeepsFrameCountSizeAndPicture) {
    ASSERT_TRUE(MakeVideo(In("clip.mp4"), "160x120"));
    // The test pattern shows no face, so a raised blur level must leave the frames alone, and what
    // difference remains comes from encoding.
    Result run = RunVelvora({"run", In("clip.mp4"), In("out.mp4"), "--set", "Blur Level=80"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("50/50 frames"), std::string::npos) << "no finished progress bar in: " << run.err;

    VideoInfo inputInfo, outputInfo;
    std::vector<Picture> inputFrames, outputFrames;
    ASSERT_TRUE(ReadAllFrames(In("clip.mp4"), &inputInfo, &inputFrames));
    ASSERT_TRUE(ReadAllFrames(In("out.mp4"), &outputInfo, &outputFrames));
    EXPECT_EQ(outputInfo.width, 160);
    EXPECT_EQ(outputInfo.height, 120);
    EXPECT_EQ(outputInfo.fps, 25.0);
    ASSERT_EQ(inputFrames.size(), 50u);
    ASSERT_EQ(outputFrames.size(), inputFrames.size());
    // Same pictures in the same order and orientation, up to the encoder's loss.
    for (size_t i : {size_t(0), size_t(24), size_t(49)})
        EXPECT_LT(MeanDifference(outputFrames[i], inputFrames[i]), 4.0) << "frame " << i;
    EXPECT_EQ(FilesIn(dir_), (std::set<std::string>{"clip.mp4", "out.mp4"}));
}

// "Alpha=Person": the matte in a PNG's alpha over the colour "Picture" gives,
// three panels side by side, and in the alpha of the videos that carry it.
TEST_F(VelvoraCli, PersonMatteTravelsInTheFilesAlpha) {
    const std::string face = TestDataPath("astronaut_face_192.png");
    std::string error;
    Result run = RunVelvora({"run", face, In("picture.png"), "--frames", "12"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = RunVelvora({"run", face, In("person.png"), "--frames", "12", "--set", "Alpha=Person"});
    ASSERT_EQ(run.status, 0) << run.err;
    Picture picture, person;
    ASSERT_TRUE(ReadPicture(In("picture.png"), &picture, &error)) << error;
    ASSERT_TRUE(ReadPicture(In("person.png"), &person, &error)) << error;
    ASSERT_EQ(person.rgba.size(), picture.rgba.size());
    // Alpha is the fourth byte of a pixel, hence the start at 3. Soft edge values from 1 to 254
    // count in neither number, so the two need not add up to the pixel count.
    auto alphaCounts = [](const Picture& p, size_t* cut, size_t* kept) {
        *cut = *kept = 0;
        for (size_t i = 3; i < p.rgba.size(); i += 4) {
            *cut += p.rgba[i] == 0;
            *kept += p.rgba[i] == 255;
        }
    };
    size_t cut = 0, kept = 0, colourDiffers = 0;
    // Compares the three colour bytes and leaves out alpha: equal bytes mean that the matte did
    // not alter the colour beneath it.
    for (size_t i = 0; i < picture.rgba.size(); i += 4)
        colourDiffers += !std::equal(&picture.rgba[i], &picture.rgba[i + 3], &person.rgba[i]);
    alphaCounts(person, &cut, &kept);
    EXPECT_EQ(colourDiffers, 0u);
    EXPECT_GT(cut, 0u) << "no background cut away";
    // Bytes divided by 4 are pixels, divided by 4 again a quarter of them: for 1600 bytes that is
    // 400 pixels and a bound of 100.
    EXPECT_GT(kept, person.rgba.size() / 4 / 4) << "the face is not kept";

    run = RunVelvora({"run", face, In("panels.png"), "--frames", "12", "--side-by-side", "--set", "Alpha=Person"});
    ASSERT_EQ(run.status, 0) << run.err;
    Picture panels;
    ASSERT_TRUE(ReadPicture(In("panels.png"), &panels, &error)) << error;
    EXPECT_EQ(panels.width, 3 * person.width);
    alphaCounts(panels, &cut, &kept);
    // Here 255 has to be found in as many places as there are pixels, so the matte shows as a
    // panel and not in the file's alpha.
    EXPECT_EQ(kept, panels.rgba.size() / 4) << "side-by-side panels are opaque";

    // Half a second of the still face: the matte is there from the ninth frame on.
    ChildProcess ffmpeg;
    // 0.6 seconds at 25 frames per second make 15 frames, enough to pass the ninth. FFV1 is
    // lossless and 4:4:4 keeps the colour resolution, so the face reaches the program nearly as in
    // the PNG.
    ASSERT_TRUE(ffmpeg.Start({"ffmpeg", "-nostdin", "-v", "error", "-y", "-loop", "1", "-i", face, "-t", "0.6", "-r",
                              "25", "-pix_fmt", "yuv444p", "-c:v", "ffv1", In("face.mkv")},
                             false, false, &error) &&
                ffmpeg.Wait() == 0)
        << error;
    for (const char* video : {"person.mov", "person.webm", "person.mkv"}) {
        SCOPED_TRACE(video);
        run = RunVelvora({"run", In("face.mkv"), In(video), "--set", "Alpha=Person"});
        ASSERT_EQ(run.status, 0) << run.err;
        // The last frame as a PNG; FFmpeg's own VP9 decoder would drop the alpha.
        std::vector<std::string> decode = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
        // A codec option before -i selects the decoder of that input, so it has to be added ahead
        // of the input name.
        if (std::string(video) == "person.webm") decode.insert(decode.end(), {"-c:v", "libvpx-vp9"});
        // -update 1 writes each decoded frame over the same file, leaving the last one; -y lets
        // the next video replace last.png in turn.
        decode.insert(decode.end(), {"-i", In(video), "-update", "1", "-pix_fmt", "rgba", In("last.png")});
        ChildProcess decoder;
        ASSERT_TRUE(decoder.Start(decode, false, false, &error) && decoder.Wait() == 0) << error;
        Picture last;
        ASSERT_TRUE(ReadPicture(In("last.png"), &last, &error)) << error;
        alphaCounts(last, &cut, &kept);
        EXPECT_GT(cut, 0u) << "no background cut away";
        EXPECT_GT(kept, person.rgba.size() / 4 / 4) << "the face is not kept";
    }
}

struct BadInput {
    const char* what;
    std::vector<std::string> args;  // "@name" is a file in the test folder, "#name" one in tests/data
};

TEST_F(VelvoraCli, CopiesShareTheWorkAndSayItInTheirStatusLines) {
    // Three copies over one moving 60 fps video: after about 95 frames the
    // later two show the first one's result, which the status lines (3 s =
    // 180 frames in) report.
    ChildProcess ffmpeg;
    std::string error;
    // 3.2 seconds at 60 frames per second are 192 frames: past the status report at 180 and well
    // short of another three seconds, so a copy reports once.
    ASSERT_TRUE(ffmpeg.Start({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "testsrc=duration=3.2:size=64x48:rate=60", "-pix_fmt", "yuv420p", In("clip.mkv")},
                             false, false, &error) &&
                ffmpeg.Wait() == 0)
        << error;
    Result run = RunVelvora({"run", In("clip.mkv"), In("out.mkv"), "--copies", "3"});
    ASSERT_EQ(run.status, 0) << run.err;
    int statusLines = 0, showing = 0, shown = 0;
    // The text looked for holds the program version, the frame rate and the size, so a change to
    // one of them in the program or the clip has to be made here as well.
    for (const std::string& line : Lines(run.err)) {
        // The progress bar shares the line with what follows it.
        if (line.find("[plugin] Velvora 2.0.4: 60 fps, 64x48, faces tracked 0 of max 4, ") == std::string::npos)
            continue;
        statusLines += 1;
        if (line.find(", same picture as another copy of the effect: its result shown ") != std::string::npos)
            showing += 1;
        if (line.find(", result shown by other copies of the effect ") != std::string::npos) shown += 1;
    }
    // One copy does the work and the other two show it: three lines, two of them from copies that
    // borrow and one from the copy that lends.
    EXPECT_EQ(statusLines, 3) << run.err;
    EXPECT_EQ(showing, 2) << run.err;
    EXPECT_EQ(shown, 1) << run.err;
    VideoInfo info;
    std::vector<Picture> frames;
    ASSERT_TRUE(ReadAllFrames(In("out.mkv"), &info, &frames));
    EXPECT_EQ(frames.size(), 192u);
}

TEST_F(VelvoraCli, BadInputGivesOneErrorLineStatusTwoAndNoFile) {
    // Damaged files: a cut JPEG, text named as a picture and as a video, a cut video.
    std::ifstream sample(TestDataPath("sample.jpg"), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    std::string jpeg((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
    std::ofstream(In("cut.jpg"), std::ios::binary) << jpeg.substr(0, jpeg.size() / 3);
    std::ofstream(In("notes.png")) << "not a picture\n";
    std::ofstream(In("notes.mp4")) << "not a video\n";
    ASSERT_TRUE(MakeVideo(In("whole.mkv"), "64x48"));
    std::ifstream whole(In("whole.mkv"), std::ios::binary);
    std::string video((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream(In("cut.mkv"), std::ios::binary) << video.substr(0, video.size() / 2);
    // The whole video was just the source of the cut one; it goes before the listing is taken, so
    // that the listing holds the inputs of the cases and nothing else.
    fs::remove(In("whole.mkv"));
    const std::set<std::string> before = FilesIn(dir_);

    // Apart from the fault it is named for, a row is meant as a valid command, so that the refusal
    // has one cause. Names such as @missing.jpg must not be created above.
    const BadInput cases[] = {
        {"missing picture", {"run", "@missing.jpg", "@out.png"}},
        {"cut JPEG", {"run", "@cut.jpg", "@out.png"}},
        {"text named .png", {"run", "@notes.png", "@out.png"}},
        {"missing video", {"run", "@missing.mp4", "@out.mp4"}},
        {"text named .mp4", {"run", "@notes.mp4", "@out.mp4"}},
        {"cut video", {"run", "@cut.mkv", "@out.mkv"}},
        {"unknown parameter", {"run", "#coffee.png", "@out.png", "--set", "Sparkle=3"}},
        {"value not a number", {"run", "#coffee.png", "@out.png", "--set", "Blur Level=lots"}},
        {"no such option label", {"run", "#coffee.png", "@out.png", "--set", "Lip Color=Purple"}},
        {"no such option index", {"run", "#coffee.png", "@out.png", "--set", "Lip Color=6"}},
        {"setting without =", {"run", "#coffee.png", "@out.png", "--set", "Blur Level"}},
        {"unknown command-line option", {"run", "#coffee.png", "@out.png", "--sparkle"}},
        {"picture into a video name", {"run", "#coffee.png", "@out.mp4"}},
        {"frame count not a number", {"run", "#coffee.png", "@out.png", "--frames", "many"}},
        {"no copies", {"run", "#coffee.png", "@out.png", "--copies", "0"}},
        {"output folder missing", {"run", "#coffee.png", "@nowhere/out.png"}},
        {"missing plugin", {"params", "--plugin", "@nothing.so"}},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.what);
        // Prefixes become paths: @cut.jpg turns into cut.jpg in the test folder and #coffee.png
        // into the one in tests/data. Words such as --set go through as they are.
        std::vector<std::string> args;
        for (const std::string& arg : c.args)
            args.push_back(arg[0] == '@' ? In(arg.substr(1)) : arg[0] == '#' ? TestDataPath(arg.substr(1)) : arg);
        Result run = RunVelvora(args);
        EXPECT_EQ(run.status, 2) << run.err;
        std::vector<std::string> lines = Lines(run.err);
        int errors = 0;
        // rfind with position 0 tests whether the line starts with the text, without searching the
        // rest of it.
        for (const std::string& line : lines) errors += line.rfind("velvora: error: ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(errors, 1) << run.err;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("velvora: error: ", 0), 0u) << "the error line comes last: " << run.err;
        EXPECT_EQ(FilesIn(dir_), before) << "an output or temporary file was left behind";
    }
}

// A PNG of a few dozen bytes whose header claims the given size.
std::string PngClaiming(uint32_t width, uint32_t height) {
    // Most significant byte first, as PNG stores numbers: 20000 is 0x4E20 and becomes 00 00 4E 20.
    auto u32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    std::string header = "IHDR" + u32(width) + u32(height) + std::string{8, 6, 0, 0, 0};
    // A PNG chunk's checksum covers the type letters and the data but not the length. It is
    // correct here, so a reader that checks it still gets as far as the claimed size.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(header.data()), uInt(header.size()));
    std::string idat = "IDAT" + std::string(20, '\0');
    const uLong idatCrc = crc32(0, reinterpret_cast<const Bytef*>(idat.data()), uInt(idat.size()));
    // The lengths 13 and 20 count the data without the four type letters: two sizes of 4 bytes and
    // five single bytes make 13.
    return std::string("\x89PNG\r\n\x1a\n", 8) + u32(13) + header + u32(uint32_t(crc)) + u32(20) + idat +
           u32(uint32_t(idatCrc));
}

// The mention goes through the same prefix rule as the arguments, so the error line must show the
// path just as the program was given it.
struct Refusal {
    const char* what;
    std::vector<std::string> args;  // "@name" is a file in the test folder, "#name" one in tests/data
    std::string mention;            // the error line names it ("@" as above)
};

// Refused before any frame: status 2, one error line naming what the user
// gave, and no file left behind.
TEST_F(VelvoraCli, BadOutputsAndHugePicturesAreRefusedAtOnceNamingThem) {
    fs::create_directory(In("folder.png"));
    fs::create_directory(In("folder.mp4"));
    // The three sizes fail differently: 16384x16384 is about 268 million pixels, 20000x10 is a
    // mere 200,000 but has one very long side, and 12000x9000 has shorter sides yet 108 million
    // pixels.
    std::ofstream(In("huge.png"), std::ios::binary) << PngClaiming(16384, 16384);
    std::ofstream(In("wide.png"), std::ios::binary) << PngClaiming(20000, 10);
    std::ofstream(In("many.png"), std::ios::binary) << PngClaiming(12000, 9000);
    ASSERT_TRUE(MakeVideo(In("clip.mkv"), "64x48"));
    const std::set<std::string> before = FilesIn(dir_);

    const Refusal cases[] = {
        {"picture into an existing folder", {"run", "#coffee.png", "@folder.png"}, "@folder.png"},
        {"video into an existing folder", {"run", "@clip.mkv", "@folder.mp4"}, "@folder.mp4"},
        {"output ending in a slash", {"run", "#coffee.png", "@out.png/"}, "@out.png/"},
        {"video format FFmpeg cannot write", {"run", "@clip.mkv", "@out.xyz"}, "@out.xyz"},
        {"video name without extension", {"run", "@clip.mkv", "@out"}, "@out"},
        {"faces report into a folder", {"faces", "#coffee.png", "--json", "@folder.png"}, "@folder.png"},
        {"PNG claiming 16384x16384", {"run", "@huge.png", "@out.png"}, "16384x16384"},
        {"PNG claiming a side too long", {"run", "@wide.png", "@out.png"}, "20000x10"},
        {"PNG claiming too many pixels", {"run", "@many.png", "@out.png"}, "12000x9000"},
        {"person matte into a video without alpha", {"run", "@clip.mkv", "@out.mp4", "--set", "Alpha=Person"},
         "@out.mp4"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        auto resolve = [&](const std::string& arg) {
            return arg[0] == '@' ? In(arg.substr(1)) : arg[0] == '#' ? TestDataPath(arg.substr(1)) : arg;
        };
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(resolve(arg));
        Result run = RunVelvora(args);
        EXPECT_EQ(run.status, 2) << run.err;
        std::vector<std::string> lines = Lines(run.err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("velvora: error: ", 0), 0u) << run.err;
        EXPECT_NE(lines.back().find(resolve(c.mention)), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(".velvora-"), std::string::npos) << "a temporary name reached the user: " << run.err;
        EXPECT_EQ(FilesIn(dir_), before) << "an output or temporary file was left behind";
    }
}

// A value outside a parameter's range is clamped, and the user is told the range.
TEST_F(VelvoraCli, OutOfRangeSettingsAreClampedWithAWarning) {
    const struct {
        const char* setting;
        const char* warning;
    } cases[] = {
        {"Blur Level=500", "100 is the largest"},
        {"Intensity Chin=-80", "-50 is the smallest"},
        {"Blur Level=55", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        Result run = RunVelvora({"run", TestDataPath("coffee.png"), In("out.png"), "--frames", "1", "--set", c.setting});
        EXPECT_EQ(run.status, 0) << run.err;
        const size_t warning = run.err.find("velvora: warning: ");
        if (c.warning == nullptr) {
            EXPECT_EQ(warning, std::string::npos) << run.err;
        } else {
            ASSERT_NE(warning, std::string::npos) << run.err;
            // Cuts out the warning's own line, so the text must stand there and not elsewhere.
            // Without a newline the length is huge and substr stops at the end.
            const std::string line = run.err.substr(warning, run.err.find('\n', warning) - warning);
            EXPECT_NE(line.find(c.setting), std::string::npos) << line;
            EXPECT_NE(line.find(c.warning), std::string::npos) << line;
        }
    }
}

// `velvora run photo out` gives the beautified photo: a still picture runs
// until the face found on its first frame has faded in and settled.
TEST_F(VelvoraCli, StillPictureRunsUntilTheFaceHasSettled) {
    Picture input;
    std::string error;
    ASSERT_TRUE(ReadPicture(TestDataPath("sample.jpg"), &input, &error)) << error;
    std::map<std::string, Picture> outputs;
    for (const std::string frames : {"", "1", "60"}) {
        std::vector<std::string> args = {"run", TestDataPath("sample.jpg"), In("out" + frames + ".png")};
        if (!frames.empty()) args.insert(args.end(), {"--frames", frames});
        Result run = RunVelvora(args);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(ReadPicture(In("out" + frames + ".png"), &outputs[frames], &error)) << error;
    }
    // The face of this photograph, between brows and chin.
    auto faceDifference = [&](const Picture& a, const Picture& b) {
        double sum = 0.0;
        int count = 0;
        // The box is 70 by 90, so 6300 pixels and 18,900 colour bytes are averaged; alpha is left
        // out. The coordinates belong to sample.jpg and must move with another picture.
        for (int y = 90; y < 180; ++y)
            for (int x = 190; x < 260; ++x, ++count)
                for (int c = 0; c < 3; ++c) sum += std::abs(int(a.Row(y)[4 * x + c]) - int(b.Row(y)[4 * x + c]));
        return sum / (3.0 * count);
    };
    // The bounds are relative to the change the default run makes: if that is 4, one frame may
    // change less than 1 and sixty frames may differ from the default by less than 1.
    const double oneFrame = faceDifference(outputs["1"], input);
    const double byDefault = faceDifference(outputs[""], input);
    const double settled = faceDifference(outputs[""], outputs["60"]);
    std::printf("face change after 1 frame %.2f, by default %.2f; default to 60 frames %.2f\n", oneFrame, byDefault,
                settled);
    // The face is found on the first frame but fades in over the next ones.
    EXPECT_LT(oneFrame, 0.25 * byDefault) << "one frame already shows the settled face";
    EXPECT_GT(byDefault, 1.0) << "the default run left the face as it was";
    EXPECT_LT(settled, 0.25 * byDefault) << "the default run stopped before the face settled";
}

TEST_F(VelvoraCli, ParamsListsTheTableAsTheHostReadsIt) {
    Result run = RunVelvora({"params"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> rows;
    // Table rows start with their number, which sets them apart from other lines. The cast is
    // needed because isdigit is undefined for negative char values.
    for (const std::string& line : Lines(run.out))
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) rows.push_back(line);
    // An assertion and not an expectation, because rows up to 39 are indexed below.
    ASSERT_EQ(rows.size(), 40u) << run.out;
    // A substring search leaves column order and spacing free; it ties a row to its values, not to
    // their places.
    auto has = [](const std::string& row, const char* text) { return row.find(text) != std::string::npos; };
    EXPECT_TRUE(has(rows[1], "Blur Level") && has(rows[1], "Base Beauty") && has(rows[1], "0 .. 100") &&
                has(rows[1], "55"))
        << rows[1];
    EXPECT_TRUE(has(rows[12], "Intensity Chin") && has(rows[12], "-50 .. 50") && has(rows[12], "-8")) << rows[12];
    EXPECT_TRUE(has(rows[34], "option") && has(rows[34], "3 (4)") && has(rows[34], "7 8")) << rows[34];
    EXPECT_TRUE(has(rows[38], "All Skin (side / back views)") && has(rows[38], "boolean") && has(rows[38], "on"))
        << rows[38];
    EXPECT_TRUE(has(rows[39], "Alpha") && has(rows[39], "Settings") && has(rows[39], "1 Person")) << rows[39];
}

}  // namespace
