/*
 * Runs the bridge program on request files and judges it by its exit status, the reply record and
 * the files left in the temporary folder. A test builds a record with `request` or `save`, may
 * change a field, passes it to `runRequest` and then looks at `reply`. Status 1 means the command
 * was carried out, 255 that the program or its operation failed, and `kBridgeExitRefused` that the
 * checks turned the request down. A few tests call the checks, the resolution helper or the entry
 * function directly in the test process.
 */
#include "Bridge/BridgeMain.h"
#include "Bridge/BridgeOperations.h"
#include "Bridge/BridgeRequest.h"
#include "Bridge/tests/BridgeTestSupport.h"

#include <cmath>
#include <fcntl.h>

using namespace bridgetest;

namespace {

// Opaque red, which as raw pixel bytes reads 00 00 FF FF: blue, green, red, alpha.
const std::vector<Gdiplus::Color> kRed = {Gdiplus::Color(255, 255, 0, 0)};

// Gives each test a 1 x 1 red BMP, small enough for its raw pixels to be written out in full as
// the expected bytes.
class BridgeProgram : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        image = path("red.bmp");
        writePicture(image, u"image/bmp", 1, 1, kRed);
    }
    std::string image;
};

} // namespace

TEST_F(BridgeProgram, TheSwitchIsSlashFileInAnyCaseAndTheFirstOneCounts) {
    const BridgeRecord measure = request(u"GetSize", image);
    const std::string file = requestFile(measure);
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 1 is reached only if the good request file was the one read. The two rows with a
    // doubled switch differ just in their order, which shows that a failing first path is not made
    // up for by a later one.
    const Case cases[] = {
        {{"/FILE", file}, 1},
        {{"/File", file}, 1},
        {{"other", "/file", file}, 1},
        {{"-file", file}, 255},
        {{"file", file}, 255},
        {{"/file", file, "/file", path("missing")}, 1},
        {{"/file", path("missing"), "/file", file}, 255},
        {{"/file"}, 255},
        {{}, 255},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(run(c.args), c.status);
    }
}

TEST_F(BridgeProgram, AShortRequestEndsWithoutReply) {
    const BridgeRecord r = request(u"GetSize", image);
    std::string bytes(reinterpret_cast<const char*>(&r), sizeof r);
    const std::string file = klv();
    // A record is 1800 bytes, so this one is a single byte short.
    writeFile(file, bytes.substr(0, 1799));
    EXPECT_EQ(run({"/file", file}), 255);
    EXPECT_EQ(readFile(replyPath), "") << "the reply file stays as the client made it";
    // A FIFO as the request is not waited on.
    const std::string fifo = path("request.fifo");
    // Nothing opens the other end of this FIFO, so a blocking open would hang the test instead of
    // failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(run({"/file", fifo}), 255);
}

TEST_F(BridgeProgram, CommandsAreMatchedWithoutCaseAndOthersGetAClearedReply) {
    BridgeRecord r = request(u"getsize", image);
    EXPECT_EQ(runRequest(r), 1);
    EXPECT_EQ(reply().info.width, 1);
    EXPECT_EQ(reply().info.bytesPerPixel, 4);

    // An unknown command and an empty one both end with status 1, so a client can tell them from a
    // real success only by the reply being all zero.
    for (const char16_t* command : {u"SaveToClipboard", u""}) {
        BridgeRecord other = request(command, image);
        // A size in the request makes the check stronger: a reply that merely echoed the request
        // would hold 5 x 5 rather than zeros.
        other.info.setSize(5, 5);
        EXPECT_EQ(runRequest(other), 1);
        EXPECT_EQ(readFile(replyPath), std::string(1800, '\0'));
    }
}

TEST_F(BridgeProgram, AReplyThatCannotBeWrittenTakesThePixelFileWithIt) {
    const BridgeRecord r = request(u"OpenFromFile", image);
    const std::set<std::string> before = listing(folder);
    // The status is 1 although the reply failed, so the folder's contents are the evidence here.
    // The reply file already exists when `before` is taken; the request file is made inside
    // `runRequest`.
    EXPECT_EQ(runRequest(r, 1000), 1);
    // The request file is the only new one: the pixel file is gone again.
    std::set<std::string> after = listing(folder);
    EXPECT_EQ(after.size(), before.size() + 1);
}

TEST_F(BridgeProgram, OpenWritesBottomUpPixelsAndTheReplyFields) {
    BridgeRecord r = request(u"OpenFromFile", image);
    ASSERT_EQ(runRequest(r), 1);
    const BridgeRecord back = reply();
    // The length is passed because the bytes start with zeros, where a plain C string would end.
    EXPECT_EQ(readFile(utf8(back.pixelPathText())), std::string("\x00\x00\xFF\xFF", 4));
    EXPECT_EQ(back.info.width, 1);
    EXPECT_EQ(back.info.height, 1);
    EXPECT_EQ(back.info.bytesPerPixel, 4);
    EXPECT_EQ(utf8(back.formatNameText()), "BMP");
    EXPECT_GT(back.info.xResolution, 0.0);
    // Fields that only a request uses come back cleared, and so do the command and paths that were
    // filled in this one.
    EXPECT_EQ(back.info.qualityGiven, 0);
    EXPECT_EQ(back.info.resolutionUnit, 0);
    EXPECT_TRUE(back.commandText().isEmpty());
    EXPECT_TRUE(back.replyPathText().isEmpty());
    EXPECT_TRUE(back.imagePathText().isEmpty());
    // The first "/KLV" sits exactly at the folder's length only when the file lies directly in
    // that folder.
    EXPECT_EQ(back.pixelPathText().find(IString(u"/KLV")), utf8(IString(text(folder))).size());

    // Top row white, bottom row black: the file starts with the black row.
    const std::string rows = path("rows.png");
    writePicture(rows, u"image/png", 2, 2,
                 {Gdiplus::Color(255, 255, 255, 255), Gdiplus::Color(255, 255, 255, 255),
                  Gdiplus::Color(255, 0, 0, 0), Gdiplus::Color(255, 0, 0, 0)});
    ASSERT_EQ(runRequest(request(u"OpenFromFile", rows)), 1);
    const std::string pixels = readFile(utf8(reply().pixelPathText()));
    // Two rows of 2 x 4 bytes each, so the first 8 bytes are the bottom row.
    ASSERT_EQ(pixels.size(), 16u);
    EXPECT_EQ(pixels.substr(0, 8), std::string("\x00\x00\x00\xFF\x00\x00\x00\xFF", 8));
}

TEST_F(BridgeProgram, PngOpensPremultipliedAndTheOtherFormatsStraight) {
    // Red 255 at alpha 128 tells the two forms apart: premultiplied, red becomes 255 x 128 / 255 =
    // 128, giving 00 00 80 80, while straight alpha keeps it at FF, giving 00 00 FF 80.
    const std::vector<Gdiplus::Color> half = {Gdiplus::Color(128, 255, 0, 0)};
    struct Case {
        const char16_t* mime;
        const char* name;
        const char* format;
        std::string bytes;
    };
    const Case cases[] = {
        {u"image/png", "half.png", "PNG", std::string("\x00\x00\x80\x80", 4)},
        {u"image/bmp", "half.bmp", "BMP", std::string("\x00\x00\xFF\x80", 4)},
        {u"image/tiff", "half.tif", "TIFF", std::string("\x00\x00\xFF\x80", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writePicture(path(c.name), c.mime, 1, 1, half);
        ASSERT_EQ(runRequest(request(u"OpenFromFile", path(c.name))), 1);
        EXPECT_EQ(utf8(reply().formatNameText()), c.format);
        EXPECT_EQ(readFile(utf8(reply().pixelPathText())), c.bytes);
    }
    // GIF keeps alpha as transparent or opaque; JPEG has none: both straight.
    writePicture(path("red.gif"), u"image/gif", 1, 1, kRed);
    writePicture(path("red.jpg"), u"image/jpeg", 1, 1, kRed);
    ASSERT_EQ(runRequest(request(u"OpenFromFile", path("red.gif"))), 1);
    EXPECT_EQ(readFile(utf8(reply().pixelPathText())), std::string("\x00\x00\xFF\xFF", 4));
    ASSERT_EQ(runRequest(request(u"OpenFromFile", path("red.jpg"))), 1);
    EXPECT_EQ(utf8(reply().formatNameText()), "JPEG");
    // Only the fourth byte, alpha, is compared, because JPEG may shift the colour bytes slightly.
    EXPECT_EQ(readFile(utf8(reply().pixelPathText())).substr(3), "\xFF");
}

TEST_F(BridgeProgram, MissingOrDamagedImagesFailAndLeaveNoPixelFile) {
    // The name says PNG but the content does not, so this case gets as far as the decoder, unlike
    // the missing file.
    writeFile(path("text.png"), "not an image");
    for (const std::string& file : {path("missing.png"), path("text.png")}) {
        SCOPED_TRACE(file);
        const std::set<std::string> before = listing(folder);
        EXPECT_EQ(runRequest(request(u"OpenFromFile", file)), 255);
        EXPECT_EQ(runRequest(request(u"GetSize", file)), 255);
        // Each run adds its own request and reply file, and two runs make four. A pixel file left
        // behind by the failed open would make it five.
        EXPECT_EQ(listing(folder).size(), before.size() + 4) << "two replies, two requests";
        EXPECT_EQ(readFile(replyPath), "");
    }
}

// Adds the pixel file a save needs, which the client side creates and fills before the program
// runs.
class BridgeSave : public BridgeProgram {
protected:
    // Builds a complete save request. The pixels are written as given, whatever their length, so a
    // test can pair them with a size they do not fit. `pixelFile` names the file of the latest
    // call only. The checks inside are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    BridgeRecord save(const std::string& target, const char16_t* format, int width, int height,
                      const std::string& pixels) {
        BridgeRecord r = request(u"SaveToFile", target);
        EXPECT_TRUE(r.setFormatName(IString(format)));
        r.info.setSize(width, height);
        r.info.setBytesPerPixel(4);
        pixelFile = klv();
        writeFile(pixelFile, pixels);
        EXPECT_TRUE(r.setPixelPath(text(pixelFile)));
        return r;
    }
    std::string pixelFile;
};

TEST_F(BridgeSave, SavesEachFormatAndRepeatsTheSize) {
    // 2 x 1 pixels in blue, green, red, alpha order; the explicit 8 keeps the zero bytes.
    const std::string pixels("\x00\x00\xFF\xFF\x00\xFF\x00\xFF", 8); // red, green
    for (const char16_t* format : {u"BMP", u"JPEG", u"PNG", u"GIF", u"TIFF"}) {
        const std::string target = path("out." + utf8(IString(format)));
        SCOPED_TRACE(target);
        ASSERT_EQ(runRequest(save(target, format, 2, 1, pixels)), 1);
        const BridgeRecord back = reply();
        EXPECT_EQ(back.info.width, 2);
        EXPECT_EQ(back.info.height, 1);
        EXPECT_EQ(back.info.bytesPerPixel, 4);
        EXPECT_TRUE(exists(target));
        EXPECT_TRUE(exists(pixelFile)) << "the client's file is the client's to delete";
    }
}

TEST_F(BridgeSave, FormatNamesAreExactAndThePixelFileMustBeWhole) {
    const std::string pixels(16, '\x7F');
    // The checks do not look at the format name, so "png" gets past them and fails in the
    // operation. That is why the status is 255 here and the refusal status for the wrong sizes
    // below.
    EXPECT_EQ(runRequest(save(path("lower.png"), u"png", 2, 2, pixels)), 255);
    EXPECT_FALSE(exists(path("lower.png")));
    EXPECT_EQ(readFile(replyPath), "");
    // Sizes are refused by the checks, as every other size is (exit 2).
    EXPECT_EQ(runRequest(save(path("short.png"), u"PNG", 2, 2, pixels.substr(1))),
              kBridgeExitRefused);
    EXPECT_FALSE(exists(path("short.png")));
    EXPECT_EQ(runRequest(save(path("long.png"), u"PNG", 2, 2, pixels + "x")), kBridgeExitRefused);
    // A 0 x 2 image needs 0 bytes and the file has 0, so the sizes agree and it is the width that
    // must be refused.
    EXPECT_EQ(runRequest(save(path("zero.png"), u"PNG", 0, 2, "")), kBridgeExitRefused);
}

TEST_F(BridgeSave, APixelFileOfTheWrongSizeIsRefusedNamingTheField) {
    // 2 x 2 needs 16 bytes, so 15 and 17 miss by one on either side. The last two rows name a side
    // instead of `pixelPath`, because the sides are checked before the pixel file is opened.
    const struct {
        const char* what;
        int width, height;
        size_t bytes;
        const char* field;
    } cases[] = {
        {"a byte short", 2, 2, 15, "pixelPath"}, {"a byte over", 2, 2, 17, "pixelPath"},
        {"empty", 2, 2, 0, "pixelPath"},         {"no width", 0, 2, 0, "width"},
        {"negative height", 2, -1, 0, "height"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BridgeRecord r =
            save(path("sized.png"), u"PNG", c.width, c.height, std::string(c.bytes, '\x7F'));
        // A new exchange for each case, so an open file seen afterwards can only come from this
        // check.
        BridgeExchange exchange;
        std::string field, reason;
        EXPECT_FALSE(checkBridgeRequest(r, exchange, &field, &reason));
        EXPECT_EQ(field, c.field);
        EXPECT_FALSE(reason.empty());
        EXPECT_FALSE(exchange.pixels.isOpen()) << "a refused request keeps nothing open";
    }
}

TEST_F(BridgeSave, ResolutionAndQualityReachTheEncoder) {
    std::string pixels;
    // Gives neighbouring pixels different colours, so that JPEG quality shows in the file size.
    // The casts keep the low 8 bits: at i = 37, 37 x 7 = 259 becomes 3.
    for (int i = 0; i < 64 * 64; ++i)
        pixels += std::string{char(i * 7), char(i * 13), char(i * 3), '\xFF'};
    BridgeRecord inches = save(path("300.png"), u"PNG", 64, 64, pixels);
    inches.info.setResolutionUnit(2);
    inches.info.setResolution(300.0, 300.0);
    ASSERT_EQ(runRequest(inches), 1);
    BridgeRecord centimetres = save(path("254.png"), u"PNG", 64, 64, pixels);
    // Unit 3 is per centimetre: 100 x 2.54 = 254 dots per inch, the value read back below.
    centimetres.info.setResolutionUnit(3);
    centimetres.info.setResolution(100.0, 100.0);
    ASSERT_EQ(runRequest(centimetres), 1);
    BridgeRecord huge = save(path("huge.png"), u"PNG", 64, 64, pixels);
    huge.info.setResolutionUnit(2);
    // Far above the largest single precision number, about 3.4e38, so it counts as no resolution
    // and the save goes ahead without one.
    huge.info.setResolution(1e300, 1e300);
    ASSERT_EQ(runRequest(huge), 1);
    BridgeRecord none = save(path("none.png"), u"PNG", 64, 64, pixels);
    ASSERT_EQ(runRequest(none), 1);

    ASSERT_EQ(runRequest(request(u"GetSize", path("300.png"))), 1);
    // PNG stores whole pixels per metre: 300 dots per inch becomes 11811, which reads back as
    // about 299.9994. Hence the tolerance.
    EXPECT_NEAR(reply().info.xResolution, 300.0, 0.5);
    ASSERT_EQ(runRequest(request(u"GetSize", path("254.png"))), 1);
    EXPECT_NEAR(reply().info.yResolution, 254.0, 0.5);
    ASSERT_EQ(runRequest(request(u"GetSize", path("none.png"))), 1);
    // Measured from the file saved without a resolution, so the test does not have to know the
    // default itself.
    const double defaultDpi = reply().info.xResolution;
    ASSERT_EQ(runRequest(request(u"GetSize", path("huge.png"))), 1);
    EXPECT_EQ(reply().info.xResolution, defaultDpi) << "1e300 saves at the default";

    // `best` sets no quality and is encoded at the default, which must give a larger file than
    // quality 10 for the same pixels.
    BridgeRecord best = save(path("best.jpg"), u"JPEG", 64, 64, pixels);
    BridgeRecord worst = save(path("worst.jpg"), u"JPEG", 64, 64, pixels);
    worst.info.setQuality(true, 10);
    ASSERT_EQ(runRequest(best), 1);
    ASSERT_EQ(runRequest(worst), 1);
    EXPECT_LT(readFile(path("worst.jpg")).size(), readFile(path("best.jpg")).size());
}

// Zero means that no resolution is set. An unknown unit, a value too large, NaN, infinity and a
// negative value all end there, so the caller has a single case to test for.
TEST(BridgeSaveResolution, UnitsAndValuesSinglePrecisionCannotHoldAreNone) {
    EXPECT_EQ(bridgeSaveResolution(2, 300.0), 300.0);
    EXPECT_NEAR(bridgeSaveResolution(3, 100.0), 254.0, 1e-4);
    EXPECT_EQ(bridgeSaveResolution(0, 300.0), 0.0);
    EXPECT_EQ(bridgeSaveResolution(2, 1e300), 0.0);
    EXPECT_EQ(bridgeSaveResolution(2, std::nan("")), 0.0);
    EXPECT_EQ(bridgeSaveResolution(2, INFINITY), 0.0);
    EXPECT_EQ(bridgeSaveResolution(2, -5.0), 0.0);
}

// Requests that the checks refuse: exit 2, nothing created or changed
// outside the private folder and no new file in it.
TEST_F(BridgeSave, HostileRequestsAreRefusedBeforeAnyOperation) {
    const std::string outside = path("outside.raw");
    writeFile(outside, std::string(16, 'o'));
    const std::string pixels(16, '\x40');
    // This name and the two after it start with "KLV" and lie in the right folder, so the name
    // alone would pass. They must be turned down for what they are: a symbolic link, a file with a
    // second hard link, and a FIFO.
    const std::string linkName = folder + "/KLVlink.tmp";
    ASSERT_EQ(::symlink(outside.c_str(), linkName.c_str()), 0);
    const std::string hardName = folder + "/KLVhard.tmp";
    ASSERT_EQ(::link(outside.c_str(), hardName.c_str()), 0);
    const std::string fifo = folder + "/KLVfifo.tmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string deviceImage = "/dev/zero";

    using Edit = void (*)(BridgeRecord&, const std::string&);
    // `edit` is a plain function pointer, so the lambdas can capture nothing and the path they
    // need travels in `value`.
    struct Case {
        const char* name;
        std::string value;
        Edit edit;
    };
    // Begins with the folder's own path but climbs out of it, so comparing the start of the text
    // would not be enough.
    const std::string dotdot = folder + "/../outside.raw";
    const Case cases[] = {
        {"reply outside", outside,
         [](BridgeRecord& r, const std::string& v) { r.setReplyPath(text(v)); }},
        {"reply through ..", dotdot,
         [](BridgeRecord& r, const std::string& v) { r.setReplyPath(text(v)); }},
        {"reply through a link", linkName,
         [](BridgeRecord& r, const std::string& v) { r.setReplyPath(text(v)); }},
        {"reply hard-linked", hardName,
         [](BridgeRecord& r, const std::string& v) { r.setReplyPath(text(v)); }},
        {"reply a FIFO", fifo,
         [](BridgeRecord& r, const std::string& v) { r.setReplyPath(text(v)); }},
        {"reply in a missing folder", folder + "/none/KLV1.tmp",
         [](BridgeRecord& r, const std::string& v) { r.setReplyPath(text(v)); }},
        {"pixels outside", outside,
         [](BridgeRecord& r, const std::string& v) { r.setPixelPath(text(v)); }},
        {"pixels through a link", linkName,
         [](BridgeRecord& r, const std::string& v) { r.setPixelPath(text(v)); }},
        {"pixels hard-linked", hardName,
         [](BridgeRecord& r, const std::string& v) { r.setPixelPath(text(v)); }},
        {"pixels a FIFO", fifo,
         [](BridgeRecord& r, const std::string& v) { r.setPixelPath(text(v)); }},
        {"format without terminator", "",
         [](BridgeRecord& r, const std::string&) {
             // Overwrites every unit, leaving no zero anywhere in the field.
             for (char16_t& c : r.formatName)
                 c = u'P';
         }},
        {"image path without terminator", "",
         [](BridgeRecord& r, const std::string&) {
             for (char16_t& c : r.imagePath)
                 c = u'x';
         }},
        {"image path with a lone surrogate", "",
         [](BridgeRecord& r, const std::string&) { r.imagePath[3] = char16_t(0xD800); }},
        {"three bytes per pixel", "",
         [](BridgeRecord& r, const std::string&) { r.info.bytesPerPixel = 3; }},
        {"width 30001", "", [](BridgeRecord& r, const std::string&) { r.info.width = 30001; }},
        {"20000 x 20000", "",
         [](BridgeRecord& r, const std::string&) { r.info.setSize(20000, 20000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a request that is valid in all its fields, so the one edit is the only
        // reason for a refusal.
        BridgeRecord r = save(path("target.png"), u"PNG", 2, 2, pixels);
        c.edit(r, c.value);
        const std::string file = requestFile(r);
        // Taken after the request, reply and pixel files exist, so any difference afterwards is
        // the program's doing.
        const std::set<std::string> before = listing(folder);
        EXPECT_EQ(run({"/file", file}), kBridgeExitRefused);
        EXPECT_EQ(listing(folder), before);
        EXPECT_EQ(readFile(outside), std::string(16, 'o'));
        EXPECT_FALSE(exists(path("target.png")));
        // `replyPath` still names the reply file first made for this request, even where the edit
        // pointed the record elsewhere.
        EXPECT_EQ(readFile(replyPath), "");
    }
    // An image to open or measure that is a device or a FIFO is not waited
    // on: the operation fails.
    for (const std::string& special : {deviceImage, fifo}) {
        SCOPED_TRACE(special);
        const std::set<std::string> before = listing(folder);
        EXPECT_EQ(runRequest(request(u"OpenFromFile", special)), 255);
        EXPECT_EQ(runRequest(request(u"GetSize", special)), 255);
        EXPECT_EQ(listing(folder).size(), before.size() + 4) << "requests and replies only";
    }
}

TEST_F(BridgeProgram, RunsInTheTestsOwnProcessToo) {
    const std::string file = requestFile(request(u"GetSize", image));
    // The entry function takes writable `char*` arguments, so the strings live in named variables
    // that outlast the call.
    std::string name = "QuillmereBridge", sw = "/file", arg = file;
    char* argv[] = {name.data(), sw.data(), arg.data(), nullptr};
    EXPECT_EQ(bridgeMain(3, argv), 1);
    EXPECT_EQ(reply().info.width, 1);
    char* none[] = {name.data(), nullptr};
    // Called directly, the function returns -1. As a process exit status only the low 8 bits
    // remain, which is the 255 seen in the other tests.
    EXPECT_EQ(bridgeMain(1, none), -1);
}
