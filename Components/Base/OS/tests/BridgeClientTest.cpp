/*
 * Sends requests to a fake bridge program and checks both what the client wrote and what it made
 * of the answer. A request and its reply are 1800-byte records in files in the temporary folder,
 * and pixels travel in a file beside them. The tests read the record at literal byte offsets, so a
 * changed layout shows even when the client writes and reads it consistently. The fixture gives
 * each test its own temporary folder, and environment variables steer the child process, which
 * inherits them. Every test that makes a request also looks for files left in that folder.
 */
#include "Components/Base/OS/BridgeClient.h"

#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/tests/ktOSTestSupport.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

using ktOSTest::pathExists;
using ktOSTest::readFile;
using ktOSTest::text;
using ktOSTest::utf8;
using ktOSTest::writeFile;
using ktString::CString;
using ktString::IString;
using PlatformTestSupport::ScopedEnv;

namespace {

// The band copies into the receiving image, as (first row, rows).
std::vector<std::pair<int, int>> bandCopies;

// Notes each copy into the image and then lets the base class do it, so a test can check both the
// bands and the pixels they brought.
class RecordingImage : public ilDKMemoryImg {
public:
    RecordingImage(int width, int height)
        : ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar, DimensionOrder::Interleaved) {
    }
    int32_t copyRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       ilImage* other, int32_t sx, int32_t sy, int32_t sz,
                       const PixelLayout* layout, bool intoThis) override {
        // With intoThis false the image is the source of the copy, which says nothing about how
        // the pixel file was read.
        if (intoThis)
            bandCopies.emplace_back(y, ny);
        return ilDKMemoryImg::copyRegion(x, y, z, nx, ny, nz, other, sx, sy, sz, layout, intoThis);
    }
};

ilImage* recordingFactory(int width, int height) {
    return new RecordingImage(width, height);
}

// Gives every position its own value as long as x and y stay below 4096: x fills the low 12 bits,
// y the next 12, and the top byte is 0xFF. Pixel (4, 599) is 0xFF257004, so a swapped or shifted
// row shows up in a comparison.
uint32_t pixelValue(int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x);
}

// The fake bridge's image file: width, height, then bottom-up rows.
std::string fakeImage(int width, int height) {
    // The casts make the product a size_t before it can overflow an int. A 3 by 2 image takes 8 +
    // 3 * 2 * 4 = 32 bytes.
    std::string bytes(8 + static_cast<size_t>(width) * static_cast<size_t>(height) * 4, '\0');
    std::memcpy(bytes.data(), &width, 4);
    std::memcpy(bytes.data() + 4, &height, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t value = pixelValue(x, y);
            std::memcpy(bytes.data() + 8 + (static_cast<size_t>(y) * width + x) * 4, &value, 4);
        }
    return bytes;
}

// Reads at most the given number of units and stops at the first zero, so a field without a
// terminator does not run on into the next one. The units are copied out because a byte offset in
// a string promises no alignment.
std::u16string utf16At(const std::string& record, size_t offset, size_t units) {
    std::u16string out;
    for (size_t i = 0; i < units; ++i) {
        char16_t unit;
        std::memcpy(&unit, record.data() + offset + 2 * i, 2);
        if (unit == 0)
            break;
        out += unit;
    }
    return out;
}

int32_t intAt(const std::string& record, size_t offset) {
    int32_t value;
    std::memcpy(&value, record.data() + offset, 4);
    return value;
}

double doubleAt(const std::string& record, size_t offset) {
    double value;
    std::memcpy(&value, record.data() + offset, 8);
    return value;
}

// Points TMPDIR into the scratch folder and the client at the fake bridge. The bridge path, the
// time-out and the image factory are kept outside the fixture, so TearDown has to undo them for
// the next test.
class BridgeClientTest : public ktOSTest::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        ASSERT_EQ(::mkdir(path("tmp").c_str(), 0700), 0);
        tmpdir = std::make_unique<ScopedEnv>("TMPDIR", path("tmp").c_str());
        ::unsetenv("FAKE_BRIDGE_MODE");
        ::unsetenv("FAKE_BRIDGE_PIXEL");
        ::unsetenv("FAKE_BRIDGE_COPY");
        setBridgeExecutablePath(text(KT_FAKE_BRIDGE));
        setBridgeTimeout(30000);
        bandCopies.clear();
        // Asked for only after TMPDIR is set, because the folder's place depends on it.
        tempFolder = utf8(ktOS::tempDirectory().string());
        // With an empty name tempFiles() could open nothing and would report no files, and the
        // checks for leftovers would pass without looking.
        ASSERT_FALSE(tempFolder.empty());
    }
    void TearDown() override {
        setBridgeExecutablePath(IString());
        setBridgeTimeout(kBridgeDefaultTimeoutMs);
        setBridgeImageFactory(nullptr);
        ::unsetenv("FAKE_BRIDGE_MODE");
        ::unsetenv("FAKE_BRIDGE_PIXEL");
        ::unsetenv("FAKE_BRIDGE_COPY");
        tmpdir.reset();
        ScratchDir::TearDown();
    }

    // Names everything in the temporary folder, links included, without following them. A folder
    // that cannot be opened gives the same empty set as one without files.
    std::set<std::string> tempFiles() const {
        std::set<std::string> names;
        DIR* folder = ::opendir(tempFolder.c_str());
        if (!folder)
            return names;
        while (dirent* entry = ::readdir(folder))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.insert(entry->d_name);
        ::closedir(folder);
        return names;
    }

    std::string imageFile(int width, int height, const std::string& name = "image.fake") {
        writeFile(path(name), fakeImage(width, height));
        return path(name);
    }

    std::string tempFolder;
    std::unique_ptr<ScopedEnv> tmpdir;
};

} // namespace

TEST(BridgeRecord, SettersKeepTextsInsideTheirFields) {
    BridgeRecord record;
    const std::string bytes(reinterpret_cast<const char*>(&record), sizeof record);
    // Comparing all bytes also pins the size of the record: a fresh one is 1800 zero bytes,
    // padding included.
    EXPECT_EQ(bytes, std::string(1800, '\0'));

    // Offsets count bytes from the start of the record, units count 16-bit characters including
    // the terminator.
    struct Case {
        const char* name;
        bool (BridgeRecord::*set)(const IString&);
        size_t offset;
        size_t units;
    };
    // The fields follow each other without gaps: 40 + 50 * 2 = 140, 140 + 100 = 240, 240 + 260 * 2
    // = 760, 760 + 520 = 1280, and the last one ends at 1800, the end of the record.
    const Case cases[] = {
        {"command", &BridgeRecord::setCommand, 40, 50},
        {"formatName", &BridgeRecord::setFormatName, 140, 50},
        {"replyPath", &BridgeRecord::setReplyPath, 240, 260},
        {"pixelPath", &BridgeRecord::setPixelPath, 760, 260},
        {"imagePath", &BridgeRecord::setImagePath, 1280, 260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeRecord r;
        // The longest text that fits leaves one unit for the terminator, so 49 characters for a
        // field of 50 and 259 for one of 260.
        const std::u16string fits(c.units - 1, u'x');
        ASSERT_TRUE((r.*c.set)(IString(fits.c_str())));
        std::string raw(reinterpret_cast<const char*>(&r), sizeof r);
        EXPECT_EQ(utf16At(raw, c.offset, c.units), fits);
        EXPECT_EQ(raw.substr(c.offset + 2 * (c.units - 1), 2), std::string(2, '\0'));
        // One more would leave no room for the terminator: refused, and the
        // field is left empty rather than holding a shortened path.
        const std::u16string tooLong(c.units, u'y');
        EXPECT_FALSE((r.*c.set)(IString(tooLong.c_str())));
        raw.assign(reinterpret_cast<const char*>(&r), sizeof r);
        // The whole record is compared, so a refused text must have left the neighbouring fields
        // alone as well.
        EXPECT_EQ(raw, std::string(1800, '\0'));
        // A shorter text zeroes what a longer one left behind.
        ASSERT_TRUE((r.*c.set)(IString(fits.c_str())));
        ASSERT_TRUE((r.*c.set)(IString(u"ab")));
        raw.assign(reinterpret_cast<const char*>(&r), sizeof r);
        EXPECT_EQ(utf16At(raw, c.offset, c.units), u"ab");
        // Two characters take 4 bytes, and everything behind them to the end of the record must be
        // zero. For the command that is 1800 - 40 - 4 = 1756 bytes.
        EXPECT_EQ(raw.substr(c.offset + 4), std::string(1800 - c.offset - 4, '\0'));
    }
}

TEST(BridgeRecord, TextsReadFromAFileStopAtTheirFields) {
    BridgeRecord record;
    // A record from a file whose fields lack terminators.
    std::fill(std::begin(record.command), std::end(record.command), u'c');
    // This field ends where the record ends, so a reader that looked for a terminator would run
    // out of the record itself.
    std::fill(std::begin(record.imagePath), std::end(record.imagePath), u'i');
    EXPECT_EQ(record.commandText().length(), 50u);
    EXPECT_EQ(record.imagePathText().length(), 260u);
    EXPECT_EQ(record.formatNameText().length(), 0u);
}

TEST_F(BridgeClientTest, RecordsCrossFilesWhole) {
    BridgeRecord record;
    record.info.setSize(640, 480);
    record.info.setQuality(true, 85);
    record.info.setResolution(300.0, 150.0);
    record.info.setResolutionUnit(2);
    ASSERT_TRUE(record.setCommand(IString(u"SaveToFile")));
    // The accented letter is one 16-bit unit but two bytes in UTF-8, so a field filled with UTF-8
    // bytes would not compare equal below.
    ASSERT_TRUE(record.setImagePath(IString(u"/x/\u00e9 y.png")));
    ASSERT_TRUE(writeBridgeRecord(record, text(path("r.tmp"))));
    const std::string raw = readFile(path("r.tmp"));
    ASSERT_EQ(raw.size(), 1800u);
    // From here the raw file is checked, not the record read back: a writer and a reader that
    // share a wrong layout would still agree with each other.
    EXPECT_EQ(intAt(raw, 0), 640);
    EXPECT_EQ(intAt(raw, 4), 480);
    EXPECT_EQ(raw[12], 1);
    EXPECT_EQ(intAt(raw, 16), 85);
    EXPECT_EQ(intAt(raw, 20), 2);
    EXPECT_EQ(doubleAt(raw, 24), 300.0);
    EXPECT_EQ(doubleAt(raw, 32), 150.0);
    EXPECT_EQ(utf16At(raw, 40, 50), u"SaveToFile");
    EXPECT_EQ(utf16At(raw, 1280, 260), u"/x/\u00e9 y.png");

    BridgeRecord back;
    ASSERT_TRUE(readBridgeRecord(text(path("r.tmp")), back));
    // Equal memory means that no field was lost on the way, including those that this test did not
    // set.
    EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);

    // One byte less than a whole record must be refused, not filled up with zeros.
    writeFile(path("short.tmp"), raw.substr(0, 1799));
    EXPECT_FALSE(readBridgeRecord(text(path("short.tmp")), back));
    EXPECT_FALSE(readBridgeRecord(text(path("missing.tmp")), back));
}

TEST_F(BridgeClientTest, OpenSendsTheRequestAtItsOffsetsAndReadsTheReply) {
    const std::string image = imageFile(3, 2, "a b.fake"); // a blank in the path
    ::setenv("FAKE_BRIDGE_COPY", path("request.copy").c_str(), 1);
    // The same object carries the options to the bridge and receives the header of the reply, so
    // the request is checked through the copy that the fake kept.
    BridgeImageInfo info;
    info.setQuality(true, 42);
    info.setResolutionUnit(3);
    ilImageRef result = requestOpenImage(text(image), &info);
    ASSERT_TRUE(result);

    const std::string request = readFile(path("request.copy"));
    ASSERT_EQ(request.size(), 1800u);
    EXPECT_EQ(request[12], 1);
    EXPECT_EQ(intAt(request, 16), 42);
    EXPECT_EQ(intAt(request, 20), 3);
    EXPECT_EQ(utf16At(request, 40, 50), u"OpenFromFile");
    EXPECT_EQ(utf16At(request, 140, 50), u"");
    EXPECT_EQ(utf16At(request, 760, 260), u"");
    EXPECT_EQ(utf16At(request, 1280, 260), text(image).asWChar());
    // The client makes up the name of the reply file. Only its folder, the "KLV" prefix and the
    // ".tmp" ending are fixed, so only those are compared.
    const std::u16string reply = utf16At(request, 240, 260);
    const std::u16string folder = text(tempFolder).asWChar();
    EXPECT_EQ(reply.substr(0, folder.size() + 4), folder + u"/KLV");
    EXPECT_EQ(reply.substr(reply.size() - 4), u".tmp");

    // Three whole arguments: the program, "/file" and the request file.
    const std::string args = readFile(path("request.copy.args"));
    const size_t first = args.find('\n');
    const size_t second = args.find('\n', first + 1);
    EXPECT_EQ(args.substr(first + 1, second - first - 1), "/file");
    // The path starts after the second newline and stops before the last one, which makes its
    // length size - (second + 1) - 1.
    const std::string requestPath = args.substr(second + 1, args.size() - second - 2);
    EXPECT_EQ(requestPath.rfind(tempFolder + "/KLV", 0), 0u);
    EXPECT_EQ(std::count(args.begin(), args.end(), '\n'), 3);

    // The reply's header reached the caller.
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.bytesPerPixel, 4);
    // The fake answers with two different resolutions, so exchanged axes would be noticed.
    EXPECT_EQ(info.xResolution, 96.0);
    EXPECT_EQ(info.yResolution, 72.0);
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(BridgeClientTest, OpenReadsBandsOf256RowsBottomRowFirst) {
    setBridgeImageFactory(&recordingFactory);
    const std::string image = imageFile(5, 600);
    ilImageRef result = requestOpenImage(text(image), nullptr);
    ASSERT_TRUE(result);
    // 600 rows make two full bands and a rest: 256 + 256 + 88. The last band must ask for the 88
    // rows that are left, since the file holds no more.
    const std::vector<std::pair<int, int>> expected = {{0, 256}, {256, 256}, {512, 88}};
    EXPECT_EQ(bandCopies, expected);

    ASSERT_EQ(result->validate(), 0);
    EXPECT_EQ(result->sizeX, 5);
    EXPECT_EQ(result->sizeY, 600);
    auto* memory = dynamic_cast<ilMemoryImg*>(result.get());
    ASSERT_NE(memory, nullptr);
    const auto* pixels = static_cast<const uint32_t*>(memory->getBuffer());
    // Row 0 of the image is the first row of the pixel file.
    for (int y : {0, 1, 255, 256, 511, 512, 599})
        for (int x : {0, 4}) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // The rows lie in the buffer without gaps, 5 pixels each. The chosen rows sit on both
            // sides of the band borders at 256 and 512, where a wrong start row would show first.
            EXPECT_EQ(pixels[y * 5 + x], pixelValue(x, y));
        }
    EXPECT_TRUE(tempFiles().empty());
}

// The smallest image the fake accepts: one band of one row, 4 bytes of pixels. Saving what was
// opened must give the same file again, byte for byte.
TEST_F(BridgeClientTest, OnePixelCrossesBothWays) {
    ilImageRef opened = requestOpenImage(text(imageFile(1, 1)), nullptr);
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->validate(), 0);
    EXPECT_EQ(*static_cast<const uint32_t*>(dynamic_cast<ilMemoryImg*>(opened.get())->getBuffer()),
              pixelValue(0, 0));

    ASSERT_TRUE(requestSaveImage(opened.get(), text(path("out.fake")), CString("PNG"), nullptr));
    EXPECT_EQ(readFile(path("out.fake")), fakeImage(1, 1));
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(BridgeClientTest, SaveWritesRowZeroFirstAndSendsTheOptions) {
    // Declared before the image, and so destroyed after it: the buffer stays valid for as long as
    // the image may use it.
    std::vector<uint32_t> pixels(4 * 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            pixels[static_cast<size_t>(y * 4 + x)] = pixelValue(x, y);
    ilImageRef image(new ilDKMemoryImg(pixels.data(), ilSize(4, 3, 1, 4), DataType::UChar,
                                       DimensionOrder::Interleaved));
    BridgeImageInfo options;
    options.setSize(99, 99); // replaced by the image's
    options.setQuality(true, 70);
    options.setResolution(120.0, 60.0);
    options.setResolutionUnit(3);
    ::setenv("FAKE_BRIDGE_COPY", path("request.copy").c_str(), 1);
    ASSERT_TRUE(requestSaveImage(image.get(), text(path("out.fake")), CString("JPEG"), &options));
    EXPECT_EQ(readFile(path("out.fake")), fakeImage(4, 3));

    const std::string request = readFile(path("request.copy"));
    ASSERT_EQ(request.size(), 1800u);
    // The size comes from the image, 4 by 3 with 4 bytes a pixel, and not from the 99 by 99 in the
    // options. Quality and resolution do come from the options.
    EXPECT_EQ(intAt(request, 0), 4);
    EXPECT_EQ(intAt(request, 4), 3);
    EXPECT_EQ(intAt(request, 8), 4);
    EXPECT_EQ(request[12], 1);
    EXPECT_EQ(intAt(request, 16), 70);
    EXPECT_EQ(intAt(request, 20), 3);
    EXPECT_EQ(doubleAt(request, 24), 120.0);
    EXPECT_EQ(doubleAt(request, 32), 60.0);
    EXPECT_EQ(utf16At(request, 40, 50), u"SaveToFile");
    EXPECT_EQ(utf16At(request, 140, 50), u"JPEG");
    EXPECT_EQ(utf16At(request, 1280, 260), text(path("out.fake")).asWChar());
    // The pixels go through a file that the client made in its own temporary folder, and the
    // bridge is told its name here.
    EXPECT_EQ(utf16At(request, 760, 260).substr(0, tempFolder.size() + 4),
              std::u16string(text(tempFolder + "/KLV").asWChar()));
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(BridgeClientTest, SaveRefusesImagesThatAreNotFourChannels) {
    ::setenv("FAKE_BRIDGE_COPY", path("request.copy").c_str(), 1);
    ilImageRef grey(
        new ilDKMemoryImg(ilSize(4, 3, 1, 1), DataType::UChar, DimensionOrder::Interleaved));
    EXPECT_FALSE(requestSaveImage(grey.get(), text(path("out.fake")), CString("PNG"), nullptr));
    EXPECT_FALSE(requestSaveImage(nullptr, text(path("out.fake")), CString("PNG"), nullptr));
    // The fake writes this copy as soon as it has read a request, so a missing file shows that the
    // images were turned down before a request reached the bridge.
    EXPECT_FALSE(pathExists(path("request.copy")));
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(BridgeClientTest, SaveFailsWhenTheReplyDisagrees) {
    ::setenv("FAKE_BRIDGE_MODE", "wrongbpp", 1);
    ilImageRef image(
        new ilDKMemoryImg(ilSize(2, 2, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    // In this mode the fake has already written the image file when it answers with 3 bytes a
    // pixel instead of 4. The save counts as failed because of the reply alone.
    EXPECT_FALSE(requestSaveImage(image.get(), text(path("out.fake")), CString("PNG"), nullptr));
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(BridgeClientTest, GetSizeAnswersOnlyOnSuccess) {
    int width = -1, height = -1;
    ASSERT_TRUE(requestImageSize(text(imageFile(7, 9)), width, height));
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 9);
    EXPECT_TRUE(tempFiles().empty());

    // Set back to a value no image can have, so that the checks below notice a failed request that
    // writes to its results.
    width = height = -1;
    EXPECT_FALSE(requestImageSize(text(path("missing.fake")), width, height));
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(BridgeClientTest, MissingBridgeFailsBeforeAnyFileIsMade) {
    setBridgeExecutablePath(text(path("nowhere/QuillmereBridge")));
    const std::string image = imageFile(2, 2);
    int width = 0, height = 0;
    EXPECT_FALSE(requestImageSize(text(image), width, height));
    EXPECT_FALSE(requestOpenImage(text(image), nullptr));
    ilImageRef source(
        new ilDKMemoryImg(ilSize(2, 2, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    EXPECT_FALSE(requestSaveImage(source.get(), text(path("out.fake")), CString("PNG"), nullptr));
    EXPECT_TRUE(tempFiles().empty());
    EXPECT_FALSE(pathExists(path("out.fake")));
}

TEST_F(BridgeClientTest, BridgeWithoutReplyFails) {
    ::setenv("FAKE_BRIDGE_MODE", "noreply", 1);
    // The fake ends before it writes a reply. The client has to report that and still remove its
    // own request file.
    EXPECT_FALSE(requestOpenImage(text(imageFile(2, 2)), nullptr));
    EXPECT_TRUE(tempFiles().empty());
}

// Gives the client replies that name a wrong file or impossible sizes. It must neither read,
// change nor remove the file they name, nor pass anything of the reply on to the caller.
TEST_F(BridgeClientTest, ForgedRepliesTouchNoFile) {
    const std::string outside = path("victim.raw");
    struct Case {
        const char* mode;
        bool pixelFileInTemp; // the fake left its own pixel file there
    };
    // The first two modes lead to a file outside the temporary folder, directly or through a link.
    // The other three name a proper pixel file of 16 bytes, but with a header of 3 bytes a pixel,
    // a width of 30001, or 7000 by 7000 = 49,000,000 pixels.
    const Case cases[] = {
        {"outside", false}, {"symlink", false},      {"bpp3", true},
        {"oversize", true}, {"toomanypixels", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A file of exactly the size the reply promises, outside the folder.
        writeFile(outside, std::string(2 * 2 * 4, 'v'));
        ::setenv("FAKE_BRIDGE_MODE", c.mode, 1);
        ::setenv("FAKE_BRIDGE_PIXEL", outside.c_str(), 1);
        BridgeImageInfo info;
        info.setSize(-5, -5);
        EXPECT_FALSE(requestOpenImage(text(imageFile(2, 2)), &info));
        EXPECT_EQ(info.width, -5); // nothing copied back
        EXPECT_EQ(readFile(outside), std::string(16, 'v'));
        const std::set<std::string> left = tempFiles();
        // One entry is left in four of the five modes: the pixel file, or the link itself. With
        // "outside" the fake puts nothing into the folder, so it must be empty.
        if (c.pixelFileInTemp || std::string(c.mode) == "symlink")
            EXPECT_EQ(left.size(), 1u); // the named file stays where it was
        else
            EXPECT_TRUE(left.empty());
        // Clears the folder for the next mode, whose count starts from nothing. unlink removes a
        // link and not the file it points to.
        for (const std::string& name : left)
            ::unlink((tempFolder + "/" + name).c_str());
    }
}

TEST_F(BridgeClientTest, ShortPixelFileGivesNoImageAndIsRemoved) {
    ::setenv("FAKE_BRIDGE_MODE", "short", 1);
    // The file lacks the last of 300 rows, 4784 bytes instead of 4800. The first band of 256 rows
    // is whole and only the second, of 44, comes up short, so an image already filled in part must
    // be dropped. Here the reply itself was acceptable, so the pixel file is removed, unlike in
    // the test above.
    EXPECT_FALSE(requestOpenImage(text(imageFile(4, 300)), nullptr));
    EXPECT_TRUE(tempFiles().empty());
}

TEST_F(BridgeClientTest, HangingBridgeIsKilledAtTheTimeOut) {
    ::setenv("FAKE_BRIDGE_MODE", "hang", 1);
    ::setenv("FAKE_BRIDGE_COPY", path("request.copy").c_str(), 1);
    // Long enough for a sanitized bridge on a busy machine to start and note
    // its process id before the client gives up on it.
    setBridgeTimeout(3000);
    int width = 0, height = 0;
    EXPECT_FALSE(requestImageSize(text(imageFile(2, 2)), width, height));
    // The fake notes its process id before it starts to hang, so the file exists although no
    // answer ever came.
    const pid_t pid = std::stoi(readFile(path("request.copy.pid")));
    // Signal 0 sends nothing and only asks whether the process exists. A killed child that nobody
    // has waited for would still be found, so ESRCH shows that it was reaped too.
    EXPECT_EQ(::kill(pid, 0), -1); // killed and reaped
    EXPECT_EQ(errno, ESRCH);
    EXPECT_TRUE(tempFiles().empty());
}
