// The drawing program run as a child process, as a user or a script runs it.

#include "Application/Shell/Program/tests/PenInkFixtures.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct ProgramRun {
    int status = -1; // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string data(const char* name) {
    return std::string(KT_TEST_DATA_DIR) + "/" + name;
}

/// Whether a saved picture is the checked-in one; with
/// KT_WRITE_REFERENCE_PICTURES set, the saved picture becomes the
/// checked-in one (after a deliberate change of the pictures).
bool isReferencePicture(const fs::path& saved, const char* name) {
    if (std::getenv("KT_WRITE_REFERENCE_PICTURES"))
        fs::copy_file(saved, data(name), fs::copy_options::overwrite_existing);
    return slurp(saved) == slurp(data(name));
}

/// A home of its own for each test: configuration, data, runtime and
/// temporary folders under one temporary folder.
class QuillmereNuvexEdition : public testing::Test {
protected:
    void SetUp() override {
        home = fs::path(testing::TempDir()) / ("qne_" + std::to_string(::getpid()));
        fs::remove_all(home);
        for (const char* sub : {"config", "data", "runtime", "tmp", "work"})
            fs::create_directories(home / sub);
        fs::permissions(home / "runtime", fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(home); }

    ProgramRun run(const std::vector<std::string>& arguments) {
        std::vector<std::string> env = {
            "HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / "config").string(),
            "XDG_DATA_HOME=" + (home / "data").string(),
            "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
            "TMPDIR=" + (home / "tmp").string(),
            "PLAT_BACKEND=headless",
        };
        for (const char* keep : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = std::getenv(keep))
                env.push_back(std::string(keep) + "=" + value);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        std::vector<std::string> args = {KT_PROGRAM_PATH};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        const fs::path out = home / "stdout.txt";
        const fs::path err = home / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addchdir_np(&actions, (home / "work").c_str());
        pid_t pid = 0;
        ProgramRun result;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return result;
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = slurp(out);
        result.err = slurp(err);
        return result;
    }

    fs::path dataFolder() const {
        return home / "data" / "Verniq" / "Quillmere Nuvex Edition" / "2.0";
    }

    // The program's log: what it prints goes there, not to the script that
    // ran it ($XDG_STATE_HOME is not set here, so under the home).
    std::string programLog() const {
        return slurp(home / ".local" / "state" / "Verniq" / "Quillmere Nuvex Edition" /
                     "program.log");
    }

    fs::path home;
};

// Width and height from a PNG's header.
bool pngSize(const fs::path& path, uint32_t& width, uint32_t& height) {
    const std::string bytes = slurp(path);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return false;
    auto be32 = [&bytes](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    };
    width = be32(16);
    height = be32(20);
    return true;
}

} // namespace

TEST_F(QuillmereNuvexEdition, VersionPrintsTheBannerAndStartsNothing) {
    for (const char* spelling : {"/VERSION", "/version"}) {
        SCOPED_TRACE(spelling);
        const ProgramRun r = run({spelling});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "\nQuillmere Nuvex Edition 2.0.2.495 2014 03 12 07 32 (Build 431100)\n");
        EXPECT_FALSE(fs::exists(home / "data" / "Verniq"));
        EXPECT_TRUE(fs::is_empty(home / "runtime"));
    }
}

TEST_F(QuillmereNuvexEdition, PlainStartReadsAndWritesItsPreferences) {
    fs::create_directories(dataFolder());
    std::ofstream(dataFolder() / "userPreferences.xml")
        << "<?xml version=\"1.0\"?>\n<userPreferences version=\"1.1\">\n"
           "<float name=\"Pen Pressure Multiplier\" value=\"1.5\" default=\"1\"/>\n"
           "</userPreferences>\n";
    const ProgramRun r = run({"/NOCHECK"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string written = slurp(dataFolder() / "userPreferences.xml");
    EXPECT_NE(written.find("name=\"Pen Pressure Multiplier\" value=\"1.5"), std::string::npos)
        << written;
    EXPECT_NE(written.find("name=\"Left Handed\""), std::string::npos);
    EXPECT_NE(written.find("name=\"Tool Palette Dock Position\""), std::string::npos);
}

TEST_F(QuillmereNuvexEdition, TestPlaybackSavesThePictureAndReportsItsTime) {
    const fs::path first = home / "work" / "first.png";
    const ProgramRun r = run({"/TESTRECORDING=" + data("undo_only.xml"), "/TESTSAVEIMAGE=first.png",
                              "/CANVASX=400", "/CANVASY=300", "/Speed=100"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::regex_search(programLog(), std::regex("\nElipseTime=[0-9]+\\.[0-9]{6}\n")))
        << programLog();
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(pngSize(first, width, height));
    EXPECT_EQ(width, 400u);
    EXPECT_EQ(height, 300u);

    // Nothing painted: transparent everywhere.
    ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    {
        Gdiplus::Bitmap picture(first.u16string().c_str());
        ASSERT_EQ(picture.GetLastStatus(), Gdiplus::Ok);
        Gdiplus::BitmapData pixels;
        Gdiplus::Rect all(0, 0, 400, 300);
        ASSERT_EQ(picture.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &pixels),
                  Gdiplus::Ok);
        const auto* rows = static_cast<const uint8_t*>(pixels.Scan0);
        int opaque = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                opaque += rows[y * pixels.Stride + x * 4 + 3] != 0;
        EXPECT_EQ(opaque, 0);
        picture.UnlockBits(&pixels);
    }
    gdiplusShutdown();

    // The same run again gives the same bytes.
    const ProgramRun again =
        run({"/TESTRECORDING=" + data("undo_only.xml"), "/TESTSAVEIMAGE=second.png", "/CANVASX=400",
             "/CANVASY=300", "/Speed=100"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(slurp(first), slurp(home / "work" / "second.png"));
}

// The pixels of a PNG as red, green, blue, alpha (straight), top row first.
std::vector<uint8_t> pngPixels(const fs::path& path, uint32_t width, uint32_t height) {
    std::vector<uint8_t> rgba;
    Gdiplus::Bitmap picture(path.u16string().c_str());
    if (picture.GetLastStatus() != Gdiplus::Ok)
        return rgba;
    Gdiplus::BitmapData pixels;
    Gdiplus::Rect all(0, 0, int(width), int(height));
    if (picture.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &pixels) !=
        Gdiplus::Ok)
        return rgba;
    // Written through a plain pointer: one vector insert a pixel cost
    // seconds for each picture in this unoptimised test code.
    rgba.resize(size_t(width) * height * 4);
    uint8_t* out = rgba.data();
    const auto* rows = static_cast<const uint8_t*>(pixels.Scan0);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* bgra = rows + size_t(y) * size_t(pixels.Stride);
        for (uint32_t x = 0; x < width; ++x, bgra += 4, out += 4) {
            out[0] = bgra[2];
            out[1] = bgra[1];
            out[2] = bgra[0];
            out[3] = bgra[3];
        }
    }
    picture.UnlockBits(&pixels);
    return rgba;
}

TEST_F(QuillmereNuvexEdition, StrokeRecordingPaintsTheExpectedPicture) {
    // A red line of radius 6 across the canvas at y = 150 (x 60 to 340) and
    // a blue one of radius 3 at y = 10 (x 100 to 300), canvas y counted up.
    const std::vector<std::string> arguments = {
        "/TESTRECORDING=" + data("red_and_blue_strokes.xml"), "/TESTSAVEIMAGE=strokes.png",
        "/CANVASX=400", "/CANVASY=300", "/Speed=100"};
    const ProgramRun r = run(arguments);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::regex_search(programLog(), std::regex("\nElipseTime=[0-9]+\\.[0-9]{6}\n")))
        << programLog();
    const fs::path saved = home / "work" / "strokes.png";
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(pngSize(saved, width, height));
    ASSERT_EQ(width, 400u);
    ASSERT_EQ(height, 300u);
    EXPECT_TRUE(isReferencePicture(saved, "red_and_blue_strokes.png"))
        << "the picture differs from the expected one";

    ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    const std::vector<uint8_t> rgba = pngPixels(saved, width, height);
    gdiplusShutdown();
    ASSERT_EQ(rgba.size(), size_t(400 * 300 * 4));
    // Canvas (x, y) is column x of row 299 - y.
    auto at = [&rgba](int x, int y) {
        const uint8_t* p = &rgba[(size_t(299 - y) * 400 + size_t(x)) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(200, 150), (std::vector<int>{255, 0, 0, 255})); // the red line's middle
    EXPECT_EQ(at(330, 150), (std::vector<int>{255, 0, 0, 255})); // past the first tile
    EXPECT_EQ(at(200, 190)[3], 0);                               // 40 pixels above it
    EXPECT_EQ(at(200, 110)[3], 0);                               // 40 pixels below it
    EXPECT_EQ(at(200, 10), (std::vector<int>{0, 0, 255, 255}));  // blue, in the bottom rows
    for (int y = 280; y < 300; ++y)
        EXPECT_EQ(at(200, y)[3], 0) << "canvas row " << y; // nothing at the top

    // The same recording again gives the same bytes.
    std::vector<std::string> again = arguments;
    again[1] = "/TESTSAVEIMAGE=again.png";
    const ProgramRun second = run(again);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(slurp(saved) == slurp(home / "work" / "again.png"));
}

// How often a text occurs in another.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(QuillmereNuvexEdition, FirstStartBuildsTheFactoryLibraryAndTheNextReadsIt) {
    const fs::path library = dataFolder() / "brushPresets.xml";
    ASSERT_EQ(run({"/NOCHECK"}).status, 0);
    const std::string first = slurp(library);
    EXPECT_EQ(occurrences(first, "<group "), 8u);
    EXPECT_NE(first.find("name=\"Synthetic Paint\""), std::string::npos);
    EXPECT_EQ(occurrences(first.substr(first.find("<quickGroup>")), "<cmdId "), 36u);

    // The user's library comes back as it was left: a set of the user's
    // own with one brush, and a quick group without the pencil.
    std::string edited = first;
    const size_t quick = edited.find("<cmdId value=\"0\"/>", edited.find("<quickGroup>"));
    ASSERT_NE(quick, std::string::npos);
    const size_t lineStart = edited.rfind('\n', quick) + 1;
    edited.erase(lineStart, edited.find('\n', quick) + 1 - lineStart);
    const std::string mine =
        "<group name=\"Mine\" displayName=\"\" collapsed=\"true\" maxCount=\"12\">"
        "<brush name=\"Custom 10005\"><mediaType value=\"pen\" cmdId=\"10005\"/>"
        "<default><mediaType value=\"pen\" cmdId=\"10005\"/></default></brush></group>";
    edited.insert(edited.find("</groups>"), mine);
    std::ofstream(library, std::ios::binary | std::ios::trunc) << edited;
    ASSERT_EQ(run({"/NOCHECK"}).status, 0);
    const std::string second = slurp(library);
    EXPECT_EQ(occurrences(second, "<group "), 9u);
    EXPECT_NE(second.find("<group name=\"Mine\" displayName=\"\" collapsed=\"true\" "
                          "maxCount=\"12\">"),
              std::string::npos);
    EXPECT_NE(second.find("cmdId=\"10005\""), std::string::npos);
    EXPECT_EQ(second.substr(second.find("<quickGroup>")),
              edited.substr(edited.find("<quickGroup>")));
    EXPECT_FALSE(fs::exists(dataFolder() / "brushPresets.xml.damaged"));
}

// A library read whole and left alone stays the file it was, to the byte,
// the inode and the time; one the start had to repair (no "Basic" set) is
// written anew, through a temporary file moved over it.
TEST_F(QuillmereNuvexEdition, TheExitWritesTheLibraryOnlyWhenItChanged) {
    const fs::path library = dataFolder() / "brushPresets.xml";
    ASSERT_EQ(run({"/NOCHECK"}).status, 0);
    const std::string factory = slurp(library);
    const size_t basic = factory.find("<group name=\"Basic\"");
    ASSERT_NE(basic, std::string::npos);
    const size_t basicEnd = factory.find("</group>", basic) + std::string("</group>").size();
    std::string withoutBasic = factory;
    withoutBasic.erase(basic, basicEnd - basic);

    struct Case {
        const char* what;
        std::string file;
        bool rewritten;
    };
    const Case cases[] = {
        {"as the factory library was written", factory, false},
        {"without the Basic set", withoutBasic, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(library, std::ios::binary | std::ios::trunc) << c.file;
        // An old time, so that any rewrite shows in it.
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
        fs::last_write_time(library, old);
        struct stat before {};
        ASSERT_EQ(::stat(library.c_str(), &before), 0);

        ASSERT_EQ(run({"/NOCHECK"}).status, 0);
        struct stat after {};
        ASSERT_EQ(::stat(library.c_str(), &after), 0);
        const std::string now = slurp(library);
        if (c.rewritten) {
            EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not moved over";
            EXPECT_NE(fs::last_write_time(library), old);
            EXPECT_NE(now.find("<group name=\"Basic\""), std::string::npos);
        } else {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(fs::last_write_time(library), old);
            EXPECT_EQ(now, c.file);
        }
        for (const fs::directory_entry& e : fs::directory_iterator(dataFolder()))
            EXPECT_NE(e.path().extension(), ".tmp") << "a temporary file was left: " << e.path();
    }
}

TEST_F(QuillmereNuvexEdition, ADamagedLibraryIsKeptAsideBeforeTheFactoryLibraryReplacesIt) {
    fs::create_directories(dataFolder());
    const std::string damaged = "<?xml version=\"1.0\"?>\n<brushPresets version=\"1.3\"><groups>"
                                "<group name=\"Mine\"><brush name=\"Custom";
    std::ofstream(dataFolder() / "brushPresets.xml", std::ios::binary) << damaged;
    ASSERT_EQ(run({"/NOCHECK"}).status, 0);
    EXPECT_EQ(slurp(dataFolder() / "brushPresets.xml.damaged"), damaged);
    EXPECT_EQ(occurrences(slurp(dataFolder() / "brushPresets.xml"), "<group "), 9u);
}

// "ChangeBrush" to a factory brush of the "Texture" set, then a stroke: the
// stroke's stamps take the shape of the brush's installed texture.
TEST_F(QuillmereNuvexEdition, AFactoryTexturePresetPaintsWithItsInstalledTexture) {
    const std::vector<std::string> arguments = {
        "/TESTRECORDING=" + data("texture_preset_stroke.xml"), "/TESTSAVEIMAGE=texture.png",
        "/CANVASX=400", "/CANVASY=300", "/Speed=100"};
    const ProgramRun r = run(arguments);
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path saved = home / "work" / "texture.png";
    EXPECT_TRUE(isReferencePicture(saved, "texture_preset_stroke.png"))
        << "the picture differs from the expected one";

    ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    const std::vector<uint8_t> rgba = pngPixels(saved, 400, 300);
    gdiplusShutdown();
    ASSERT_EQ(rgba.size(), size_t(400 * 300 * 4));
    // A round stamp leaves a narrow soft rim around a solid core; the
    // texture's bristles fray the stroke, so a large share of what it
    // covers is covered only in part (without the texture this stroke
    // covers about 12000 pixels fully and 2000 in part).
    int partly = 0, fully = 0;
    for (size_t i = 3; i < rgba.size(); i += 4) {
        partly += rgba[i] >= 16 && rgba[i] < 240;
        fully += rgba[i] >= 240;
    }
    EXPECT_GT(fully, 1000);
    EXPECT_GT(partly * 4, fully);
}

// With steady stroke on the brush trails the pen by the rope's 40 view
// pixels (fewer canvas pixels: the canvas is shown enlarged): the red line
// of the recording stops short of where the pen went (x 340, radius 6),
// and the blue one too (x 300, radius 3).
TEST_F(QuillmereNuvexEdition, ASteadiedRecordingTrailsThePen) {
    fs::create_directories(dataFolder());
    std::ofstream(dataFolder() / "userPreferences.xml")
        << "<?xml version=\"1.0\"?>\n<userPreferences version=\"1.1\">\n"
           "<bool name=\"Enable Steady Stroke\" value=\"true\" default=\"false\"/>\n"
           "</userPreferences>\n";
    const ProgramRun r =
        run({"/TESTRECORDING=" + data("red_and_blue_strokes.xml"), "/TESTSAVEIMAGE=steady.png",
             "/CANVASX=400", "/CANVASY=300", "/Speed=100"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path saved = home / "work" / "steady.png";
    EXPECT_TRUE(isReferencePicture(saved, "steady_strokes.png"))
        << "the picture differs from the expected one";

    ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    const std::vector<uint8_t> rgba = pngPixels(saved, 400, 300);
    gdiplusShutdown();
    ASSERT_EQ(rgba.size(), size_t(400 * 300 * 4));
    auto alphaAt = [&rgba](int x, int y) {
        return rgba[(size_t(299 - y) * 400 + size_t(x)) * 4 + 3];
    };
    EXPECT_EQ(alphaAt(200, 150), 255);
    EXPECT_EQ(alphaAt(320, 150), 255);
    EXPECT_EQ(alphaAt(340, 150), 0) << "the red line reached the pen";
    EXPECT_EQ(alphaAt(200, 10), 255);
    EXPECT_EQ(alphaAt(280, 10), 255);
    EXPECT_EQ(alphaAt(298, 10), 0) << "the blue line reached the pen";
}

TEST_F(QuillmereNuvexEdition, ATextLayerRecordingDrawsBothRunsInTheirStyles) {
    // "Bold" in bold red Liberation Sans at 40 points, then " blue" in
    // italic blue DejaVu Serif at 30 points, read from the recording's rich
    // text onto the current layer and drawn from its lower-left corner.
    const ProgramRun r =
        run({"/TESTRECORDING=" + data("two_run_text.xml"), "/TESTSAVEIMAGE=text.png",
             "/CANVASX=400", "/CANVASY=300", "/Speed=100"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path saved = home / "work" / "text.png";
    EXPECT_TRUE(isReferencePicture(saved, "two_run_text.png"))
        << "the picture differs from the expected one";

    ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    const std::vector<uint8_t> rgba = pngPixels(saved, 400, 300);
    gdiplusShutdown();
    ASSERT_EQ(rgba.size(), size_t(400 * 300 * 4));
    // Which opaque colours show in the left and the right part of the
    // bottom band, and that nothing is drawn above it.
    int red = 0, blue = 0, other = 0, above = 0;
    for (int row = 0; row < 300; ++row)
        for (int x = 0; x < 400; ++x) {
            const uint8_t* p = &rgba[(size_t(row) * 400 + size_t(x)) * 4];
            if (p[3] < 250)
                continue;
            if (row < 200)
                ++above;
            else if (x < 115 && p[0] > 200 && p[1] < 60 && p[2] < 60)
                ++red;
            else if (x >= 115 && p[2] > 200 && p[0] < 60 && p[1] < 60)
                ++blue;
            else
                ++other;
        }
    EXPECT_EQ(above, 0);
    EXPECT_GT(red, 800);  // thick bold strokes
    EXPECT_GT(blue, 300); // thinner italic ones
    EXPECT_LT(other, (red + blue) / 10);
}

TEST_F(QuillmereNuvexEdition, ARecordingOpensAPenInkRecordingAsLayers) {
    // The three-layer pen recording opened by "OpenFile" as a pen-ink
    // document on the 400 x 300 canvas of the playback: its strokes fitted
    // to the canvas with the default brush.
    const fs::path wpi = home / "work" / "three.wpi";
    ASSERT_TRUE(penink::writeThreeLayerRecording(wpi.string()));
    const fs::path recording = home / "work" / "open_pen_ink.xml";
    std::ofstream(recording)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<recording version=\"1.2\"><duration>0.5</duration><actions><action>"
           "<type>OpenFile</type><start>0.25</start><properties><dict>"
           "<key>saveAnswer</key><integer>0</integer>"
           "<key>fileToOpen</key><string>"
        << wpi.string()
        << "</string><key>openAsReadOnly</key><false/><key>openAsTemplate</key><true/>"
           "<key>isKestraFile</key><true/></dict></properties></action></actions></recording>\n";
    const ProgramRun r = run({"/TESTRECORDING=" + recording.string(), "/TESTSAVEIMAGE=pen.png",
                              "/CANVASX=400", "/CANVASY=300", "/Speed=100"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // The three layers show in the picture; the import's layer count is a
    // line of the channel log, not of the program's output.
    const fs::path saved = home / "work" / "pen.png";
    EXPECT_TRUE(isReferencePicture(saved, "pen_ink_three_layers.png"))
        << "the picture differs from the expected one";
}

TEST_F(QuillmereNuvexEdition, TheShippedRecordingPlays) {
    const ProgramRun r =
        run({"/TESTRECORDING=" + std::string(KT_RECORDINGS_DIR) + "/strokes.xml",
             "/TESTSAVEIMAGE=shipped.png", "/CANVASX=400", "/CANVASY=300", "/Speed=100"});
    ASSERT_EQ(r.status, 0) << r.err;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(pngSize(home / "work" / "shipped.png", width, height));
    EXPECT_EQ(width, 400u);
    EXPECT_EQ(height, 300u);
}

TEST_F(QuillmereNuvexEdition, TheShippedPainterSessionPlaysToItsPicture) {
    // The painter's session recorded in the program's window (mouse and pen
    // strokes, a layer added with Multiply at half opacity, a stroke on it)
    // plays back headless to the picture its playback saved when it was
    // recorded, byte for byte.
    const ProgramRun r =
        run({"/TESTRECORDING=" + std::string(KT_RECORDINGS_DIR) + "/painter_session.xml",
             "/TESTSAVEIMAGE=session.png", "/CANVASX=400", "/CANVASY=300", "/Speed=100"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(isReferencePicture(home / "work" / "session.png", "painter_session.png"))
        << "the picture differs from the one the recording was made with";
}

TEST_F(QuillmereNuvexEdition, APictureNamedWithoutExtensionIsSavedAsTiff) {
    const ProgramRun r = run({"/TESTRECORDING=" + data("undo_only.xml"), "/TESTSAVEIMAGE=plain",
                              "/CANVASX=64", "/CANVASY=48"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(home / "work" / "plain"));
    const std::string tiff = slurp(home / "work" / "plain.tif");
    ASSERT_GE(tiff.size(), 4u);
    EXPECT_EQ(tiff.substr(0, 4), std::string("II*\0", 4));
    EXPECT_EQ(r.out, "");
    EXPECT_NE(programLog().find("plain.tif"), std::string::npos) << programLog();
}

TEST_F(QuillmereNuvexEdition, ALoopCountOfZeroPlaysNothingAndSaysSo) {
    const ProgramRun r = run({"/TESTRECORDING=" + data("red_and_blue_strokes.xml"),
                              "/TESTSAVEIMAGE=none.png", "/Loop=0", "/CANVASX=64", "/CANVASY=48"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_FALSE(fs::exists(home / "work" / "none.png"));
    EXPECT_NE(r.err.find("a loop count of 0 plays nothing"), std::string::npos) << r.err;
}

TEST_F(QuillmereNuvexEdition, AFileNamedBesideATestRecordingIsNotOpened) {
    // Test playback starts from a blank canvas whatever else the command
    // line names: the strokes alone make the picture.
    const ProgramRun r =
        run({data("red_and_blue_strokes.png"), "/TESTRECORDING=" + data("undo_only.xml"),
             "/TESTSAVEIMAGE=blank.png", "/CANVASX=400", "/CANVASY=300", "/Speed=100"});
    ASSERT_EQ(r.status, 0) << r.err;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(pngSize(home / "work" / "blank.png", width, height));
    ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    const std::vector<uint8_t> rgba = pngPixels(home / "work" / "blank.png", width, height);
    gdiplusShutdown();
    ASSERT_EQ(rgba.size(), size_t(width) * height * 4);
    for (size_t i = 3; i < rgba.size(); i += 4)
        ASSERT_EQ(rgba[i], 0) << "pixel " << i / 4 << " is painted";
}

TEST_F(QuillmereNuvexEdition, FailedPlaybackWritesNoPictureAndSaysWhy) {
    struct Case {
        const char* recording;
        int status;
    };
    const Case cases[] = {
        {"unknown_action.xml", 1},
        {"truncated.xml", 1},
        {"missing.xml", 1},
        {"failing_action.xml", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recording);
        const ProgramRun r = run({"/TESTRECORDING=" + data(c.recording), "/TESTSAVEIMAGE=out.png",
                                  "/CANVASX=64", "/CANVASY=64"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_FALSE(fs::exists(home / "work" / "out.png"));
    }
    // A picture that cannot be written.
    const ProgramRun r = run({"/TESTRECORDING=" + data("undo_only.xml"),
                              "/TESTSAVEIMAGE=" + (home / "nowhere" / "out.png").string()});
    EXPECT_EQ(r.status, 3) << r.err;
}

// Recordings of the brush tool's own behaviours replayed headless: each
// picture is checked against the stored one byte for byte, and at a few
// canvas points (y counted up) that show what the recording is about,
// and by how many different colours those painted points show.
TEST_F(QuillmereNuvexEdition, BrushRecordingsPaintTheirExpectedPictures) {
    struct Point {
        int x, y;
    };
    struct Case {
        const char* recording;
        const char* picture;
        std::vector<Point> painted;
        std::vector<Point> clear;
        size_t colours; // among the painted points
    };
    const Case cases[] = {
        // Shift held from the down event: the pen drifts up 70 pixels over
        // the stroke, the line stays level on the first direction.
        {"shift_straight_line.xml",
         "shift_straight_line.png",
         {{100, 150}, {200, 150}, {336, 150}},
         {{200, 185}, {330, 218}, {200, 160}},
         1},
        // Full pressure from the first sample tapers the red stroke's start;
        // the blue one just below full pressure starts blunt.
        {"start_taper.xml",
         "start_taper.png",
         {{200, 206}, {66, 106}, {66, 94}, {200, 106}},
         {{66, 206}, {66, 194}},
         2},
        // Five red strokes with hue jitter, each in a hue of its own, the
        // same hues on every replay.
        {"color_jitter.xml",
         "color_jitter.png",
         {{200, 40}, {200, 90}, {200, 140}, {200, 190}, {200, 240}},
         {{200, 65}, {200, 115}},
         5},
        // A thick red pen, a thin blue brush, then "LastBrush" and the thick
        // red pen again.
        {"last_brush_swap.xml",
         "last_brush_swap.png",
         {{200, 220}, {200, 226}, {200, 150}, {200, 80}, {200, 86}},
         {{200, 156}, {200, 144}},
         2},
        // A red bar, the eraser across it after a flip, then after the flip
        // back a red line down through the bar's right part.
        {"flip_to_eraser.xml",
         "flip_to_eraser.png",
         {{100, 150}, {250, 150}, {300, 220}, {300, 80}},
         {{200, 150}, {195, 155}, {205, 145}},
         1},
        // Scroll-bar moves, a colour change and a red bar, then a fill
        // beside the bar in the paint core's order (blue): the canvas is
        // blue all round the red bar.
        {"scroll_colour_fill.xml",
         "scroll_colour_fill.png",
         {{200, 150}, {20, 20}, {380, 280}, {200, 40}},
         {},
         2},
    };
    ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recording);
        const ProgramRun r = run({"/TESTRECORDING=" + data(c.recording), "/TESTSAVEIMAGE=out.png",
                                  "/CANVASX=400", "/CANVASY=300", "/Speed=100"});
        ASSERT_EQ(r.status, 0) << r.err;
        // What the pads, the fill and the stopwatch trace goes to the log.
        EXPECT_EQ(r.out, "");
        const fs::path saved = home / "work" / "out.png";
        EXPECT_TRUE(isReferencePicture(saved, c.picture))
            << "the picture differs from the expected one";
        const std::vector<uint8_t> rgba = pngPixels(saved, 400, 300);
        ASSERT_EQ(rgba.size(), size_t(400 * 300 * 4));
        auto at = [&rgba](Point p) { return &rgba[(size_t(299 - p.y) * 400 + size_t(p.x)) * 4]; };
        std::vector<std::vector<int>> colours;
        for (const Point& p : c.painted) {
            const uint8_t* px = at(p);
            EXPECT_EQ(px[3], 255) << "at " << p.x << ", " << p.y;
            const std::vector<int> colour = {px[0], px[1], px[2]};
            if (std::find(colours.begin(), colours.end(), colour) == colours.end())
                colours.push_back(colour);
        }
        EXPECT_EQ(colours.size(), c.colours);
        for (const Point& p : c.clear)
            EXPECT_EQ(at(p)[3], 0) << "at " << p.x << ", " << p.y;
        fs::remove(saved);
    }
    gdiplusShutdown();
}

// A recording the running program made under Xvfb: a stroke, a drag on
// the brush puck's centre, a stroke, a drag with B held, a stroke. Played
// headless it saves the stored picture, each stroke wider than the one
// before (the rows a stroke covers at the canvas's column 640).
TEST_F(QuillmereNuvexEdition, ABrushResizeRecordingPaintsEachStrokeWider) {
    ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    const ProgramRun r =
        run({"/TESTRECORDING=" + data("brush_resize_strokes.xml"), "/TESTSAVEIMAGE=out.png",
             "/CANVASX=1024", "/CANVASY=768", "/Speed=100"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path saved = home / "work" / "out.png";
    EXPECT_TRUE(isReferencePicture(saved, "brush_resize_strokes.png"))
        << "the picture differs from the expected one";
    const std::vector<uint8_t> rgba = pngPixels(saved, 1024, 768);
    ASSERT_EQ(rgba.size(), size_t(1024 * 768 * 4));
    auto covered = [&rgba](int y0, int y1) {
        int rows = 0;
        for (int y = y0; y <= y1; ++y)
            rows += rgba[(size_t(767 - y) * 1024 + 640) * 4 + 3] != 0;
        return rows;
    };
    const int widths[3] = {covered(582, 642), covered(512, 572), covered(442, 502)};
    EXPECT_GT(widths[0], 0);
    EXPECT_GT(widths[1], widths[0] + 4) << widths[0] << " then " << widths[1];
    EXPECT_GT(widths[2], widths[1] + 8) << widths[1] << " then " << widths[2];
    EXPECT_EQ(covered(575, 580) + covered(505, 510), 0) << "the strokes stay apart";
    gdiplusShutdown();
}

// Two strokes, then one "ImageColor" step (hue and saturation): the
// played recording saves the picture that the dialog leaves.
TEST_F(QuillmereNuvexEdition, AnImageColorRecordingSavesTheDialogsPicture) {
    const ProgramRun r =
        run({"/TESTRECORDING=" + data("image_color.xml"), "/TESTSAVEIMAGE=coloured.png",
             "/CANVASX=400", "/CANVASY=300", "/Speed=100"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(isReferencePicture(home / "work" / "coloured.png", "image_color.png"))
        << "the picture differs from the dialog's one";
}

// Two strokes, the canvas grown to the right, then resampled to half: the
// played recording saves the picture that the two dialogs leave.
TEST_F(QuillmereNuvexEdition, ACanvasAndImageSizeRecordingSavesTheDialogsPicture) {
    const ProgramRun r =
        run({"/TESTRECORDING=" + data("canvas_image_size.xml"), "/TESTSAVEIMAGE=sized.png",
             "/CANVASX=400", "/CANVASY=300", "/Speed=100"});
    ASSERT_EQ(r.status, 0) << r.err;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(pngSize(home / "work" / "sized.png", width, height));
    EXPECT_EQ(width, 250u);
    EXPECT_EQ(height, 150u);
    EXPECT_TRUE(isReferencePicture(home / "work" / "sized.png", "canvas_image_size.png"))
        << "the picture differs from the dialogs' one";
}
