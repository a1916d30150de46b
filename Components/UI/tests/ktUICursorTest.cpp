/*
 * Checks cursors made from a standard number, from a file and from an image, and how each reports
 * its name, validity, hot spot and size. Loading is followed through a test factory that logs the
 * calls its cursor implementations receive, so the order and number of entries matter as much as
 * the answers. The last test builds cursor files in memory and runs the toolkit's header check and
 * the platform's reader over the same bytes, to keep the two from drifting apart.
 */
#include "Components/UI/ktUICursor.h"

#include "Components/UI/ktUIDumpFile.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/tests/ktUITestSupport.h"

#include "Components/Platform/Window/CursorFile.h"
#include "Components/Platform/tests/CursorFileTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Gives the full path of a file in the cursors folder of the test data.
ktString::IString cursorFile(const char* name) {
    return ktString::IString((std::string(KT_TEST_DATA_DIR) + "/cursors/" + name).c_str(),
                             ktString::UTF8);
}

} // namespace

TEST(ktUICursor, StandardKindsAndIdentifiers) {
    const char16_t* const names[] = {
        u"com.trel.klv.cursors.arrow",           u"com.trel.klv.cursors.cross",
        u"com.trel.klv.cursors.ibeam",           u"com.trel.klv.cursors.pointHand",
        u"com.trel.klv.cursors.leftRightResize", u"com.trel.klv.cursors.upDownResize",
    };
    // The position in names is the cursor's number, so the order of that table is part of what is
    // tested.
    for (int id = 0; id < 6; ++id) {
        SCOPED_TRACE(id);
        kt::RefPtr<ktUI::Cursor> cursor(new ktUI::Cursor(id));
        EXPECT_EQ(cursor->name(), ktString::IString(names[id]));
        EXPECT_EQ(cursor->kind(), id);
        EXPECT_FALSE(cursor->isFileCursor());
        EXPECT_FALSE(cursor->isImageCursor());
        // A standard cursor is not valid in this sense, although it can load and apply, as a later
        // test shows. isValid is therefore no test of whether apply will work.
        EXPECT_FALSE(cursor->isValid());
        EXPECT_EQ(cursor->hotspot().x, 0.0);
    }
    // Both sides of the range 0 to 5 are tried; a number outside it gives an empty name.
    for (int id : {-1, 6, 7, 100})
        EXPECT_TRUE(ktUI::Cursor::standardName(id).isEmpty()) << id;
}

TEST(ktUICursor, FileValidityFromTheNameAndTheHeader) {
    struct Case {
        const char* file;
        bool inData; // else the name alone decides
        bool valid;
        double hotX, hotY, width, height; // after construction
    };
    // A .cur file is opened and judged by its header, whatever the case of its extension. The
    // picture rows give a bare name: .png and .TIFF are accepted, while .tif and a name without
    // extension are not. A refused header can still replace the hot spot, so hot spot and size say
    // nothing about validity.
    const Case cases[] = {
        {"arrow.cur", true, true, 3, 4, 32, 32},
        {"arrow-upper.CUR", true, true, 15, 23, 16, 24},
        {"exact-header.cur", true, true, 3, 4, 32, 32},
        {"icon-type.cur", true, false, 7, 8, 0, 0},
        {"two-images.cur", true, false, 7, 8, 0, 0},
        {"reserved-set.cur", true, false, 7, 8, 0, 0},
        // A cursor header whose picture cannot hold its hotspot still gives
        // its hotspot and size.
        {"hotspot-at-width.cur", true, false, 16, 0, 16, 16},
        {"hotspot-at-height.cur", true, false, 0, 16, 16, 16},
        {"zero-width.cur", true, false, 0, 4, 0, 32},
        {"short-header.cur", true, false, 7, 8, 0, 0},
        {"empty.cur", true, false, 7, 8, 0, 0},
        {"missing.cur", true, false, 7, 8, 0, 0},
        {"picture.png", false, true, 7, 8, 0, 0},
        {"picture.TIFF", false, true, 7, 8, 0, 0},
        {"picture.tif", false, false, 7, 8, 0, 0},
        {"no-extension", false, false, 7, 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ktString::IString file =
            c.inData ? cursorFile(c.file) : ktString::IString(c.file, ktString::UTF8);
        // The hot spot 7, 8 is used by no header among the cases, so finding it afterwards shows
        // that the constructor's value was kept and nothing was read from the file.
        kt::RefPtr<ktUI::Cursor> cursor(
            new ktUI::Cursor(ktString::IString(u"test.cursor"), file, {7, 8}));
        EXPECT_EQ(cursor->kind(), ktUI::Cursor::FromFile);
        EXPECT_TRUE(cursor->isFileCursor());
        EXPECT_EQ(cursor->fileName(), file);
        EXPECT_EQ(cursor->isValid(), c.valid);
        EXPECT_EQ(cursor->hotspot().x, c.hotX);
        EXPECT_EQ(cursor->hotspot().y, c.hotY);
        EXPECT_EQ(cursor->size().x, c.width);
        EXPECT_EQ(cursor->size().y, c.height);
    }
}

TEST(ktUICursor, LoadAndApplyGoThroughOneImplementation) {
    UITest::ScopedFactory factory;
    kt::RefPtr<ktUI::Cursor> arrow(new ktUI::Cursor(ktUI::Cursor::Arrow));
    EXPECT_TRUE(arrow->apply());
    // The second apply must reuse what the first one loaded: the log holds one load for two
    // applies, and one implementation was created.
    EXPECT_TRUE(arrow->apply());
    arrow->restore();
    EXPECT_EQ(factory->createdCursors, 1);
    EXPECT_EQ(factory->log, std::vector<std::string>({"load", "apply", "apply", "restoreCursor"}));

    // An implementation that cannot load answers false every time, without a
    // second implementation; restore still reaches it.
    factory->cursorsLoad = false;
    // Only the log is emptied. createdCursors keeps counting from 1, which is why 2 is expected
    // below.
    factory->log.clear();
    kt::RefPtr<ktUI::Cursor> cross(new ktUI::Cursor(ktUI::Cursor::Cross));
    EXPECT_FALSE(cross->apply());
    EXPECT_FALSE(cross->apply());
    EXPECT_FALSE(cross->load());
    EXPECT_EQ(factory->createdCursors, 2);
    // Two applies and one load leave a single entry: the failure is remembered, and apply stops
    // before it reaches the implementation's own apply.
    EXPECT_EQ(factory->log, std::vector<std::string>({"load"}));

    // Without factory support nothing loads and nothing is made.
    factory->makesCursors = false;
    kt::RefPtr<ktUI::Cursor> beam(new ktUI::Cursor(ktUI::Cursor::IBeam));
    EXPECT_FALSE(beam->apply());
    // With no implementation to reach, restore must do nothing rather than fail.
    beam->restore();
    EXPECT_EQ(beam->implementation(), nullptr);
    EXPECT_EQ(factory->createdCursors, 2);
}

TEST(ktUICursor, ImageCursorHoldsItsImageAndDumpsItsFields) {
    kt::RefPtr<ktUI::Image> image(new ktUI::Image(nullptr, 1.0f));
    kt::RefPtr<ktUI::Cursor> cursor(
        new ktUI::Cursor(ktString::IString(u"LayerPane.Preview"), image.get(), {2, 3}));
    // One reference is held here and one by the cursor, so the image lives as long as the cursor
    // needs it.
    EXPECT_EQ(image->refCount(), 2);
    EXPECT_TRUE(cursor->isImageCursor());
    EXPECT_TRUE(cursor->isValid());
    EXPECT_EQ(cursor->image(), image.get());

    const std::string path = testing::TempDir() + "ui-cursor-dump.txt";
    ktUI::DumpFile file;
    ASSERT_TRUE(file.open(path.c_str()));
    EXPECT_TRUE(cursor->dump(file, 0, nullptr));
    // Closed before it is read back, so that everything written has reached the file.
    file.close();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string dumped = text.str();
    // Each dumped line starts with its five digit number, so these searches fix the order of the
    // fields as well as their text. The cursor counts as valid although its size is zero, because
    // it has an image.
    EXPECT_NE(dumped.find("00002: | name: LayerPane.Preview\n"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("00003: | resource name: \n"), std::string::npos);
    EXPECT_NE(dumped.find("00004: | hotspot: (2.000000, 3.000000)\n"), std::string::npos);
    EXPECT_NE(dumped.find("00005: | size: (0.000000, 0.000000)\n"), std::string::npos);
    EXPECT_NE(dumped.find("00006: | valid: true\n"), std::string::npos);

    // The cursor was the image's other owner; its end must give that reference back.
    cursor.reset();
    EXPECT_EQ(image->refCount(), 1);
}

// The toolkit checks a cursor file by its header; the platform reads the
// whole file when it shows it. Both follow one set of rules, so every
// header of a file that holds its picture is taken by both or by neither,
// with the same hot spot and size.
TEST(ktUICursor, TheHeaderCheckAndThePlatformReaderAgree) {
    using namespace CursorFileTestSupport;
    // A 4 by 4 picture at 32 bits needs 16 pixels, one 32-bit value each.
    const std::vector<uint32_t> pixels(16, 0xFF102030);
    const std::vector<uint8_t> picture = dibPicture(4, 4, 32, pixels);
    auto file = [&](int type, std::vector<CursorFileEntry> entries) {
        // Two arguments select the file builder of CursorFileTestSupport; the function of the same
        // name at the top of this file takes only a file name.
        return cursorFile(type, entries);
    };
    // Takes the bytes by value, so each patched case starts from an unchanged copy of good.
    auto patched = [](std::vector<uint8_t> f, size_t at, uint8_t value) {
        f[at] = value;
        return f;
    };
    // The entry reads width, height, hot spot x, hot spot y, picture. The cases below differ from
    // this file mainly in one respect, so a failure points to one rule.
    const std::vector<uint8_t> good = file(2, {{4, 4, 1, 2, picture}});
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool taken;
    };
    // The hot spot must lie on the picture: for a width of 4 the columns are 0 to 3, so 3 is taken
    // and 4 is refused. The patched offsets follow the cursor file layout: byte 0 is the reserved
    // field, 2 the type, 4 the number of pictures, 6 the width and 7 the height. Five bytes are
    // one short of the six that come before the first entry.
    const Case cases[] = {
        {"a cursor", good, true},
        {"hot spot at the last pixel", file(2, {{4, 4, 3, 3, picture}}), true},
        {"hot spot at the width", file(2, {{4, 4, 4, 0, picture}}), false},
        {"hot spot at the height", file(2, {{4, 4, 0, 4, picture}}), false},
        {"no width", patched(good, 6, 0), false},
        {"no height", patched(good, 7, 0), false},
        {"an icon", file(1, {{4, 4, 1, 2, picture}}), false},
        {"type 3", patched(good, 2, 3), false},
        {"reserved set", patched(good, 0, 1), false},
        {"two pictures", file(2, {{4, 4, 1, 2, picture}, {4, 4, 1, 2, picture}}), false},
        {"no pictures", patched(good, 4, 0), false},
        {"short", std::vector<uint8_t>(good.begin(), good.begin() + 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at -1, a value no case contains, so a result that was left unfilled cannot pass
        // for a hot spot or size of zero.
        ktLinear::Point2d hotspot(-1, -1);
        ktLinear::Pair2d size(-1, -1);
        const bool header =
            ktUI::Cursor::readFileHeader(c.bytes.data(), c.bytes.size(), hotspot, size);
        PlatCursorImage image;
        const CursorFileCheck read = platReadCursorFile(c.bytes.data(), c.bytes.size(), &image);
        // Each reader is held to the expected answer separately, so a failure shows which one left
        // the common rules.
        EXPECT_EQ(header, c.taken);
        EXPECT_EQ(read == CursorFileCheck::Ok, c.taken) << platCursorFileCheckText(read);
        // The numbers are compared only for files both accept; a disagreement has already been
        // reported by the checks above.
        if (header && read == CursorFileCheck::Ok) {
            EXPECT_EQ(hotspot.x, image.hotX);
            EXPECT_EQ(hotspot.y, image.hotY);
            EXPECT_EQ(size.x, image.width);
            EXPECT_EQ(size.y, image.height);
        }
    }
}
