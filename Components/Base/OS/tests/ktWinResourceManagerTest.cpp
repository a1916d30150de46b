/*
 * Checks which side answers a resource request, the loaded language pack or the program, and what
 * comes back when neither can. Each fixture test builds a program with a German pack in a scratch
 * folder, names it as the running program and asks a manager of its own. Loading and unloading
 * packs between requests shows the source of each answer. String tables stay cached after an
 * unload while other resources switch back at once, so the order of calls matters.
 */
#include "Components/Base/OS/Win32/ktWinResourceManager.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/OS/tests/ktResourceTestSupport.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/GDI/DibSection.h"
#include "Components/Platform/Resources/ResourceTemplates.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Accelerators.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using ktString::IString;

namespace {

IString toU8(const char* s) {
    return IString(s, ktString::UTF8);
}

/// A manager of its own over the stand-in program and its German pack.
class ktWinResourceManagerTest : public testing::Test {
protected:
    // manager_ is a member and is constructed before SetUp runs, so it has to find the program
    // when a resource is asked for and not in its constructor.
    void SetUp() override {
        dir_ = ktResourceTest::scratchDir("resource-manager");
        program_ = ktResourceTest::buildTestProgram(dir_);
        // The characters belong to program_, a member that lives until after TearDown has cleared
        // the name again.
        platSetProgramFileName(program_.c_str());
    }
    void TearDown() override { platSetProgramFileName(nullptr); }
    IString german() const { return toU8((dir_ + "/Languages/Res0407.dll").c_str()); }
    // Returns the raw bytes, zeros included, since the length is passed along. The marker
    // "<missing>" keeps a failed lookup apart from an empty resource.
    std::string bytesOf(const char* name) {
        const void* data;
        uint32_t size;
        if (!manager_.loadData(toU8(name), &data, &size))
            return "<missing>";
        return std::string(static_cast<const char*>(data), size);
    }

    std::string dir_;
    std::string program_;
    ktWinResourceManager manager_;
};

} // namespace

TEST_F(ktWinResourceManagerTest, WithoutALanguagePackKeysAndDefaultsAnswer) {
    EXPECT_EQ(manager_.localizedString(u"Open"), IString(u"Open"));
    // A default wins over the key when the key has no translation; without a default, the key
    // itself is the answer, as for "Open" above.
    EXPECT_EQ(manager_.localizedString(u"COLOR_WHEEL_RED_LABEL", u"R:"), IString(u"R:"));
    EXPECT_EQ(manager_.localize(u"Open", u"Other"), IString(u"Open"));
    // As with localizedString, the last argument is the default: it is returned here in place of
    // the key.
    EXPECT_EQ(manager_.localize(u"Open", u"Other", u"fallback"), IString(u"fallback"));
}

TEST_F(ktWinResourceManagerTest, LanguagePackOverridesStringsAndPictures) {
    // Taken before any pack is loaded. It is the value the German picture must differ from, and
    // the one that must return after unloading.
    std::string programBrush = bytesOf("brush.png");
    ASSERT_TRUE(manager_.loadResourceLibrary(german()));
    EXPECT_TRUE(manager_.hasResourceLibrary());
    // The literal is split because a hex escape takes in every hex digit that follows; joined,
    // "\x96" would swallow the two letters f of "ffnen".
    EXPECT_EQ(manager_.localizedString(u"Open"), toU8("\xC3\x96"
                                                      "ffnen"));
    // String keys are case-sensitive, unlike resource names: "Open" is translated, while "open"
    // comes back as it is.
    EXPECT_EQ(manager_.localizedString(u"open"), IString(u"open"));
    EXPECT_EQ(manager_.localizedString(u"COLOR_WHEEL_RED_LABEL", u"R:"), toU8("R (rot):"));
    // The red label is translated, but the blue one still gives the caller's default even though a
    // pack is loaded.
    EXPECT_EQ(manager_.localizedString(u"COLOR_WHEEL_BLUE_LABEL", u"B:"), IString(u"B:"));
    // The German picture replaces the program's; what German lacks comes
    // from the program, whatever the case of the name.
    std::string germanBrush = bytesOf("BRUSH.png");
    EXPECT_NE(germanBrush, "<missing>");
    EXPECT_NE(germanBrush, programBrush);
    EXPECT_NE(bytesOf("palette_customtexture_mask.PNG"), "<missing>");
    EXPECT_EQ(bytesOf("nothing.png"), "<missing>");

    uint32_t size = 0;
    // The caption tells where template 100 came from: "Info" in the German pack, "About" in the
    // program.
    const void* tmpl = manager_.loadDialogTemplate(100, &size);
    PlatTemplates::Dialog dialog;
    ASSERT_TRUE(PlatTemplates::readDialog(tmpl, size, &dialog));
    EXPECT_EQ(dialog.caption, u"Info");
    EXPECT_EQ(manager_.loadDialogTemplate(101), nullptr);

    // tmpl was obtained while the pack was loaded, so it is fetched again before the next read
    // rather than used beyond the unload.
    manager_.unloadResourceLibrary();
    tmpl = manager_.loadDialogTemplate(100, &size);
    ASSERT_TRUE(PlatTemplates::readDialog(tmpl, size, &dialog));
    EXPECT_EQ(dialog.caption, u"About");
    EXPECT_EQ(bytesOf("brush.png"), programBrush);
}

TEST_F(ktWinResourceManagerTest, TablesAreCachedUntilAnotherPackLoads) {
    ASSERT_TRUE(manager_.loadResourceLibrary(german()));
    // This query has to come before the unload: it brings the German table into the cache that the
    // next check relies on.
    EXPECT_EQ(manager_.localizedString(u"Save"), IString(u"Speichern"));
    // Unloading only releases the pack: the cached table keeps answering.
    manager_.unloadResourceLibrary();
    EXPECT_EQ(manager_.localizedString(u"Save"), IString(u"Speichern"));
    // Loading another pack reads every table again from it.
    std::string french = ktResourceTest::packWithData(dir_ + "/Res040C.dll", "Localizable.strings",
                                                      "\"Save\" = \"Enregistrer\";");
    ASSERT_TRUE(manager_.loadResourceLibrary(toU8(french.c_str())));
    EXPECT_EQ(manager_.localizedString(u"Save"), IString(u"Enregistrer"));
    // The French pack translates only "Save". "Open" comes back as the key, so nothing of the
    // German table has survived the load.
    EXPECT_EQ(manager_.localizedString(u"Open"), IString(u"Open"));
    // A pack that cannot be loaded leaves the program's resources in charge.
    EXPECT_FALSE(manager_.loadResourceLibrary(toU8((dir_ + "/missing.dll").c_str())));
    // The failed load also drops the French pack and its cached table: "Save" answers with itself
    // again and not with "Enregistrer".
    EXPECT_FALSE(manager_.hasResourceLibrary());
    EXPECT_EQ(manager_.localizedString(u"Save"), IString(u"Save"));
}

TEST_F(ktWinResourceManagerTest, AMalformedTableAnswersEveryKeyWithItself) {
    // The second entry lacks its closing semicolon. The first entry is well formed but is given up
    // with it, so one syntax error empties the whole table.
    std::string bad =
        ktResourceTest::packWithData(dir_ + "/bad.dll", "Localizable.strings",
                                     "\"Open\" = \"Ouvrir\";\n\"Save\" = \"Enregistrer\"\n");
    ASSERT_TRUE(manager_.loadResourceLibrary(toU8(bad.c_str())));
    EXPECT_EQ(manager_.localizedString(u"Open"), IString(u"Open"));
    EXPECT_EQ(manager_.localizedString(u"Save", u"default"), IString(u"default"));
    // A table that cannot be parsed still gives a pointer that can be followed, to an empty table.
    EXPECT_TRUE(manager_.stringTable(u"Localizable")->empty());
}

TEST_F(ktWinResourceManagerTest, TextResourcesDecodeOrComeBackEmpty) {
    std::string pack = dir_ + "/texts.dll";
    PlatResourceCompiler::PackWriter writer;
    std::string error;
    // Adds one DATA resource to the pack. The bytes come as a std::string with its own length,
    // because some of the contents hold zero bytes.
    auto add = [&](const char* name, const std::string& bytes) {
        EXPECT_TRUE(writer.add(PlatResourceCompiler::nameFrom("DATA"),
                               PlatResourceCompiler::nameFrom(name),
                               std::vector<uint8_t>(bytes.begin(), bytes.end()), &error));
    };
    add("plain.txt", "caf\xC3\xA9");
    // Split after the byte order mark, since the "c" of "caf" is a hex digit and would otherwise
    // become part of the last escape.
    add("marked.txt", "\xEF\xBB\xBF"
                      "caf\xC3\xA9");
    // Two bytes of UTF-16 little-endian mark and four characters of two bytes each make 10. The
    // length must be given, as the constructor would otherwise stop at the first zero byte.
    add("wide.txt", std::string("\xFF\xFE"
                                "c\0a\0f\0\xE9\0",
                                10));
    add("empty.txt", "");
    // The UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE. A decoder that looked at two
    // bytes only would give text with zero characters in it; an empty result is expected instead.
    add("utf32.txt", std::string("\xFF\xFE\0\0c\0\0\0", 8));
    ASSERT_TRUE(writer.write(pack, &error)) << error;
    ASSERT_TRUE(manager_.loadResourceLibrary(toU8(pack.c_str())));
    for (const char16_t* name : {u"plain.txt", u"marked.txt", u"wide.txt"}) {
        SCOPED_TRACE(IString(name).asUTF8());
        EXPECT_EQ(manager_.loadText(name), IString(u"caf\u00E9"));
    }
    // Empty, undecodable and absent texts all give an empty string, so loadText alone does not
    // tell a caller which of these it met.
    EXPECT_TRUE(manager_.loadText(u"empty.txt").isEmpty());
    EXPECT_TRUE(manager_.loadText(u"utf32.txt").isEmpty());
    EXPECT_TRUE(manager_.loadText(u"none.txt").isEmpty());
}

TEST_F(ktWinResourceManagerTest, FindResourceRefusesNullNamesAndReportsWhereItFound) {
    // Both outputs start with a made-up value that is not null, so the check below shows that a
    // refused call clears the module instead of leaving it untouched.
    HMODULE module = reinterpret_cast<HMODULE>(1);
    HRSRC resource = reinterpret_cast<HRSRC>(1);
    EXPECT_FALSE(manager_.findResource(nullptr, u"DATA", &module, &resource));
    EXPECT_EQ(module, nullptr);
    EXPECT_FALSE(manager_.findResource(u"brush.png", nullptr, &module, &resource));
    ASSERT_TRUE(manager_.loadResourceLibrary(german()));
    ASSERT_TRUE(manager_.findResource(u"brush.png", u"DATA", &module, &resource));
    EXPECT_NE(module, nullptr); // the language pack
    // A null module is a valid answer here and means the program, so success has to be read from
    // the return value and not from the handle.
    ASSERT_TRUE(
        manager_.findResource(u"palette_customTexture_mask.png", u"DATA", &module, &resource));
    EXPECT_EQ(module, nullptr); // the program (its handle is still null)
}

TEST(ktResourceManager, InstanceIsOneWinManagerThatKeepsTheScaleMode) {
    ktResourceManager* m = ktResourceManager::instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ktResourceManager::instance(), m);
    // The cast brings both pointers to the base type, so that the same object is compared through
    // the same type.
    EXPECT_EQ(static_cast<ktResourceManager*>(ktWinResourceManager::fromInstance()), m);
    EXPECT_EQ(m->imageScaleMode(), 0);
    m->setImageScaleMode(1);
    EXPECT_EQ(ktResourceManager::instance()->imageScaleMode(), 1);
    // This manager is shared by the whole process, so the mode is put back to the 0 it started
    // with; otherwise later code would see the 1.
    m->setImageScaleMode(0);
    EXPECT_EQ(m->localizedString(u"Some English text"), IString(u"Some English text"));
}

namespace {

/// A picture as every loader should give it: its size, and its pixels from
/// the bottom row up, 4 bytes each (blue, green, red, alpha), premultiplied.
struct Picture {
    int width, height;
    // Half-transparent white is stored as 128, 128, 128, 128, because each colour value of 255 is
    // scaled by alpha 128/255. A 3 x 2 picture takes 24 bytes, the first 12 of them for the bottom
    // row.
    std::vector<uint8_t> bottomUp;
};

// swatch.png of the program: red, green, blue over half-transparent white,
// black and a brown (128, 64, 32).
const Picture kProgramSwatch{3, 2, {128, 128, 128, 128, 0, 0,   0, 255, 32,  64, 128, 255, //
                                    0,   0,   255, 255, 0, 255, 0, 255, 255, 0,  0,   255}};
// swatch.png of the German pack: 2 x 3, red, green, blue of each pixel
// (10, 20, 30), (40, 50, 60) in the top row and so on downwards.
const Picture kGermanSwatch{2, 3, {150, 140, 130, 255, 180, 170, 160, 255, //
                                   90,  80,  70,  255, 120, 110, 100, 255, //
                                   30,  20,  10,  255, 60,  50,  40,  255}};
// palette_customTexture_mask.png of the program: one black pixel, alpha 128.
const Picture kProgramMask{1, 1, {0, 0, 0, 128}};

// Keeps GDI+ running for one scope. Declare it before any bitmap: locals are destroyed in reverse
// order, and GDI+ objects have to be gone before the shutdown. The constructor uses EXPECT because
// gtest's ASSERT macros return from the function and cannot be used in a constructor.
struct GdiplusScope {
    GdiplusScope() { EXPECT_EQ(gdiplusStartup(), Gdiplus::Ok); }
    ~GdiplusScope() { gdiplusShutdown(); }
};

// An image of another type, one that does not validate or one without four channels gives no
// bytes, and the comparison with the expected pixels then fails. The copy takes the rows as
// adjacent, with no padding between them.
std::vector<uint8_t> imageBytes(const ilImageRef& image) {
    auto* memory = dynamic_cast<ilMemoryImg*>(image.get());
    if (!memory || memory->validate() != 0 || memory->channels != 4)
        return {};
    const auto* p = static_cast<const uint8_t*>(memory->getBuffer());
    return std::vector<uint8_t>(p, p + size_t(memory->sizeX) * size_t(memory->sizeY) * 4);
}

// The bitmap's rows from the bottom up, read premultiplied.
std::vector<uint8_t> bitmapBytes(Gdiplus::Bitmap* bitmap) {
    const INT w = INT(bitmap->GetWidth()), h = INT(bitmap->GetHeight());
    Gdiplus::Rect rect(0, 0, w, h);
    Gdiplus::BitmapData data;
    // Asking for the premultiplied format makes GDI+ convert while locking, so a bitmap with
    // straight alpha can be compared with the premultiplied bytes of Picture.
    if (bitmap->LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) !=
        Gdiplus::Ok)
        return {};
    std::vector<uint8_t> out;
    // GDI+ counts rows from the top, so the loop starts at the last row to give the bottom-up
    // order.
    for (INT y = h - 1; y >= 0; --y) {
        // Stride may be larger than the width times 4, or negative, so each row is found through
        // it with signed arithmetic and only the pixel bytes are copied.
        const auto* row = static_cast<const uint8_t*>(data.Scan0) + ptrdiff_t(y) * data.Stride;
        out.insert(out.end(), row, row + size_t(w) * 4);
    }
    bitmap->UnlockBits(&data);
    return out;
}

} // namespace

TEST_F(ktWinResourceManagerTest, PicturesComeFromTheLanguagePackFirstThenTheProgram) {
    // Stands first so that it outlives the bitmaps created in the loop.
    GdiplusScope session;
    struct Case {
        bool german;
        const char16_t* name;
        const Picture* picture;
    } cases[] = {
        {false, u"swatch.png", &kProgramSwatch},
        {true, u"SWATCH.PNG", &kGermanSwatch},
        {true, u"palette_customtexture_mask.png", &kProgramMask}, // German lacks it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(IString(c.name).asUTF8()) +
                     (c.german ? " with German" : " alone"));
        // The first case unloads when no pack is loaded, and the third loads German over German,
        // so both calls have to bear repetition. gtest's macros are built to work in an unbraced
        // if with an else.
        if (c.german)
            ASSERT_TRUE(manager_.loadResourceLibrary(german()));
        else
            manager_.unloadResourceLibrary();
        const Picture& want = *c.picture;

        ilImageRef image = manager_.loadImage(c.name);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->sizeX, want.width);
        EXPECT_EQ(image->sizeY, want.height);
        EXPECT_EQ(imageBytes(image), want.bottomUp) << "row 0 is the bottom row";

        // The caller owns the bitmap, hence the unique_ptr. Its format has straight alpha;
        // bitmapBytes converts it, so the same expected bytes serve for all three loaders.
        std::unique_ptr<Gdiplus::Bitmap> bitmap(manager_.loadDataImage(c.name));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->GetPixelFormat(), PixelFormat32bppARGB);
        EXPECT_EQ(bitmap->GetWidth(), UINT(want.width));
        EXPECT_EQ(bitmap->GetHeight(), UINT(want.height));
        EXPECT_EQ(bitmapBytes(bitmap.get()), want.bottomUp);

        HBITMAP section = manager_.loadDataHBITMAP(c.name);
        ASSERT_NE(section, nullptr);
        DIBSECTION ds;
        // GetObjectW fills a whole DIBSECTION only for a DIB section; for a plain bitmap it would
        // return the smaller size of a BITMAP and the test would stop here.
        ASSERT_EQ(GetObjectW(section, sizeof ds, &ds), int(sizeof ds));
        EXPECT_EQ(ds.dsBm.bmWidth, want.width);
        // A positive biHeight means the bottom row comes first in memory. Rows of 32-bit pixels
        // need no padding, so the bits can be compared in one piece with the expected bytes.
        EXPECT_EQ(ds.dsBmih.biHeight, want.height) << "bottom-up";
        EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
        const auto* bits = static_cast<const uint8_t*>(ds.dsBm.bmBits);
        EXPECT_EQ(std::vector<uint8_t>(bits, bits + want.bottomUp.size()), want.bottomUp)
            << "drawn over transparent black";
        // The bitmap handle belongs to the caller and has to be deleted in each round.
        DeleteObject(section);
    }
}

TEST_F(ktWinResourceManagerTest, DataImageKeepsStraightAlpha) {
    GdiplusScope session;
    std::unique_ptr<Gdiplus::Bitmap> bitmap(manager_.loadDataImage(u"swatch.png"));
    ASSERT_TRUE(bitmap);
    Gdiplus::Color c;
    // Row 1 counted from the top is the bottom row of this 3 x 2 picture, so this is the
    // half-transparent white pixel. Straight alpha keeps its colours at 255; premultiplied they
    // would read 128.
    ASSERT_EQ(bitmap->GetPixel(0, 1, &c), Gdiplus::Ok);
    EXPECT_EQ(c.GetValue(), Gdiplus::Color(128, 255, 255, 255).GetValue());
}

TEST_F(ktWinResourceManagerTest, MissingOrUndecodablePicturesAreNull) {
    GdiplusScope session;
    ASSERT_TRUE(manager_.loadResourceLibrary(german()));
    // The counts are taken after the pack is loaded, so whatever the pack itself holds is not
    // mistaken for a leak.
    const size_t blocks = platGlobalLiveBlocks();
    const size_t objects = platGdiLiveObjects();
    // broken.png ends after its header; the string table is no picture.
    ASSERT_NE(bytesOf("broken.png"), "<missing>");
    ASSERT_NE(bytesOf("Localizable.strings"), "<missing>");
    // nothing.png fails in the lookup, while broken.png and the string table are found, as just
    // asserted, and fail in the decoding. Both ways have to end in null for all three loaders.
    for (const char16_t* name : {u"nothing.png", u"broken.png", u"Localizable.strings", u""}) {
        SCOPED_TRACE(IString(name).asUTF8());
        EXPECT_FALSE(manager_.loadImage(name));
        EXPECT_EQ(manager_.loadDataImage(name), nullptr);
        EXPECT_EQ(manager_.loadDataHBITMAP(name), nullptr);
    }
    // Equal counts show that the failed loads released every memory block and GDI object they had
    // taken.
    EXPECT_EQ(platGlobalLiveBlocks(), blocks);
    EXPECT_EQ(platGdiLiveObjects(), objects);
}

TEST_F(ktWinResourceManagerTest, CursorsAndAcceleratorsComeFromTheLanguagePackFirst) {
    // The hot spot serves as a mark of origin: brush.cur has 1,2 in the program and 0,1 in the
    // German pack.
    auto hotSpot = [&](const char16_t* name) {
        PlatCursorInfo info;
        HCURSOR cursor = manager_.loadCursor(name);
        if (!cursor || !platCursorInfo(cursor, &info))
            return std::string("<missing>");
        return std::to_string(info.hotX) + "," + std::to_string(info.hotY);
    };
    auto entries = [&](const char16_t* name) {
        HACCEL table = manager_.loadAccelerators(name);
        if (!table)
            return -1;
        // With a null buffer, CopyAcceleratorTableW copies nothing and returns the number of
        // entries. A missing table gives -1 instead, so it cannot be taken for an empty one.
        int count = CopyAcceleratorTableW(table, nullptr, 0);
        DestroyAcceleratorTable(table);
        return count;
    };
    EXPECT_EQ(hotSpot(u"brush.cur"), "1,2");
    EXPECT_EQ(entries(u"IDR_MAIN_ACCEL"), 2);
    ASSERT_TRUE(manager_.loadResourceLibrary(german()));
    EXPECT_EQ(hotSpot(u"BRUSH.CUR"), "0,1");
    EXPECT_EQ(hotSpot(u"eraser.cur"), "3,3") << "only the program has it";
    EXPECT_EQ(hotSpot(u"nothing.cur"), "<missing>");
    EXPECT_EQ(entries(u"IDR_MAIN_ACCEL"), 3);
    EXPECT_EQ(entries(u"idr_view_accel"), 1) << "only the program has it";
    EXPECT_EQ(entries(u"IDR_NOTHING"), -1);
}

TEST_F(ktWinResourceManagerTest, MenusComeFromTheLanguagePackFirst) {
    // Joins the first item's title and the item count, such as "&File/2", so that one string tells
    // the program's menu from the German one with its single item.
    auto firstTitle = [&](const char16_t* name) {
        HMENU menu = manager_.loadMenu(name);
        if (!menu)
            return std::u16string(u"<missing>");
        char16_t text[64] = {};
        GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
        std::u16string title = text;
        title += u"/" + platToUtf16(std::to_string(GetMenuItemCount(menu)));
        // The menu is not attached to a window, so nothing else would destroy it.
        DestroyMenu(menu);
        return title;
    };
    EXPECT_EQ(firstTitle(u"IDR_SKETCH_MENU"), u"&File/2");
    ASSERT_TRUE(manager_.loadResourceLibrary(german()));
    EXPECT_EQ(firstTitle(u"idr_sketch_menu"), u"&Datei/1");
    EXPECT_EQ(firstTitle(u"IDR_VIEW_MENU"), u"&View/1") << "only the program has it";
    EXPECT_EQ(firstTitle(u"IDR_NOTHING"), u"<missing>");
}

namespace {

// Ends the dialog with 7 on the first command it receives. The number has no other role than to
// show that the result given to EndDialog comes back through showDialog.
INT_PTR endsWithSeven(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND) {
        EndDialog(dialog, 7);
        return TRUE;
    }
    return FALSE;
}

} // namespace

TEST_F(ktWinResourceManagerTest, DialogsComeFromTheLanguagePackFirst) {
    // The click that closes the modal dialog comes from the idle hook, so the test runs only on
    // the headless backend.
    if (std::string(platWindowBackendName()) != "headless")
        GTEST_SKIP() << "a modal dialog on a display waits for its user";
    ASSERT_TRUE(manager_.loadResourceLibrary(german()));
    std::u16string caption;
    // Runs while the modal dialog waits. It notes the caption and then clicks control 1; the click
    // sends WM_COMMAND to endsWithSeven, which ends the dialog and lets showDialog return. Without
    // the click, the call would not come back.
    platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
        EXPECT_EQ(id, 100u);
        WCHAR text[32] = {};
        GetWindowTextW(dialog, text, 32);
        caption = text;
        SendMessageW(GetDlgItem(dialog, 1), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(manager_.showDialog(100, nullptr, endsWithSeven, 0), 7);
    EXPECT_EQ(caption, u"Info");
    // -1 reports that no dialog could be made. Had one opened, the id check in the hook would fail
    // as well.
    EXPECT_EQ(manager_.showDialog(101, nullptr, endsWithSeven, 0), -1);
    // The hook refers to the local caption, so it has to be removed before this function returns.
    platSetDialogIdleHook(nullptr);

    HWND modeless = manager_.createDialog(100, nullptr, endsWithSeven, 0);
    ASSERT_NE(modeless, nullptr);
    // The window belongs to the program's module even though its template came from the language
    // pack.
    EXPECT_EQ(GetWindowLongPtrW(modeless, GWLP_HINSTANCE),
              reinterpret_cast<LONG_PTR>(GetModuleHandleW(nullptr)));
    // A modeless dialog is ended with DestroyWindow; EndDialog is for modal ones.
    DestroyWindow(modeless);
    EXPECT_EQ(manager_.createDialog(101, nullptr, endsWithSeven, 0), nullptr);
}
