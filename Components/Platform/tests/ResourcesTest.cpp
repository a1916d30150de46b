/*
 * Exercises the resource functions on packs read from disk: lookup by name and identifier,
 * language packs loaded as modules, refusal of damaged packs, and the dialogs, menus, accelerator
 * tables and cursors made from resource bytes. The fixture sets the program file name before each
 * test, which decides what a null module refers to, and clears it afterwards. A lookup goes from
 * FindResourceW through LoadResource and LockResource to the bytes, with SizeofResource giving
 * their length. Many expected values mirror the packs' contents, so the test data and these
 * numbers have to change together.
 */
#include "Components/Platform/Resources/Resources.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Resources/ResourceTemplates.h"
#include "Components/Platform/Window/Accelerators.h"
#include "Components/Platform/Window/Cursors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Comes from the build as a macro. The tests expect TestProgram.res in this folder and the
// language packs in its Languages subfolder.
const std::string kProgramDir = KT_TEST_PROGRAM_DIR;

/// The tests' stand-in program, whose pack and German language pack the
/// build made with respack from tests/data/packs.
class Resources : public testing::Test {
protected:
    // The name is given without an extension; the pack read for it is the same path with ".res"
    // added, as the rewriting test below relies on.
    void SetUp() override { platSetProgramFileName((kProgramDir + "/TestProgram").c_str()); }
    // Frees the language pack only while the fixture still owns it. A test that frees it itself
    // has to set german_ to null, or it would be freed a second time here.
    void TearDown() override {
        if (german_)
            FreeLibrary(german_);
        platSetProgramFileName(nullptr);
    }
    // Leaves the handle in german_ for TearDown, so call it once per test: a second call would
    // overwrite the first handle and nothing would free that one. The result can be null, which
    // callers have to check.
    HMODULE loadGerman() {
        std::u16string path = platToUtf16(kProgramDir + "/Languages/Res0407.dll");
        german_ = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        return german_;
    }
    // Copies the bytes out by their size, since a resource may contain zeros and need not end with
    // one. The caller has to make sure first that r was found.
    static std::string bytesOf(HMODULE module, HRSRC r) {
        const char* p = static_cast<const char*>(LockResource(LoadResource(module, r)));
        return std::string(p, SizeofResource(module, r));
    }
    HMODULE german_ = nullptr;
};

} // namespace

TEST_F(Resources, ProgramResourcesAreFoundByNameWithoutRegardToCase) {
    for (const char16_t* name :
         {u"palette_customTexture_mask.png", u"PALETTE_CUSTOMTEXTURE_MASK.PNG",
          u"palette_customtexture_mask.png"}) {
        SCOPED_TRACE(platToUtf8(name));
        HRSRC r = FindResourceW(nullptr, name, u"DATA");
        ASSERT_NE(r, nullptr);
        std::string bytes = bytesOf(nullptr, r);
        // A PNG file starts with one byte that is not a letter, followed by the letters PNG, hence
        // the offset of 1.
        EXPECT_EQ(bytes.substr(1, 3), "PNG");
        // Resource bytes have to start at a multiple of 8, so that code may read wider values
        // directly through the locked pointer.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(LockResource(LoadResource(nullptr, r))) % 8, 0u);
    }
    EXPECT_NE(FindResourceW(nullptr, u"brush.png", u"data"), nullptr);
    // The handle from GetModuleHandleW(nullptr) and a null module mean the same pack: the resource
    // is found through one and read through the other. Names may also contain blanks.
    HRSRC about = FindResourceW(GetModuleHandleW(nullptr), u"About Text", u"DATA");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(bytesOf(nullptr, about), "Plain notes of the test program.\n");
}

TEST_F(Resources, MissingResourcesReportWhatWasMissing) {
    EXPECT_EQ(FindResourceW(nullptr, u"nothing.png", u"DATA"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    // brush.png exists under DATA, so the error names the type as the missing part. In the check
    // before it the type exists and only the name is unknown.
    EXPECT_EQ(FindResourceW(nullptr, u"brush.png", u"NOTYPE"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(FindResourceW(nullptr, nullptr, u"DATA"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
}

TEST_F(Resources, IntegerIdentifiersMatchTheirTextForm) {
    HRSRC byId = FindResourceW(nullptr, MAKEINTRESOURCEW(100), RT_DIALOG);
    ASSERT_NE(byId, nullptr);
    // A "#" followed by digits is the text form of an identifier, so "#100" and "#5" lead to the
    // very same handle as 100 and RT_DIALOG. Without the "#", as in the next check, "100" is an
    // ordinary name and matches nothing. The pack compiler differs here: its nameFrom takes bare
    // digits as an identifier.
    EXPECT_EQ(FindResourceW(nullptr, u"#100", u"#5"), byId);
    EXPECT_EQ(FindResourceW(nullptr, u"100", RT_DIALOG), nullptr);
}

TEST_F(Resources, LanguagePackOverridesAndTheProgramAnswersTheRest) {
    // FindResourceW searches only the module it is given. It returns null for the mask picture
    // that only the program has, so falling back to the program is a second lookup that the caller
    // makes.
    HMODULE de = loadGerman();
    ASSERT_NE(de, nullptr);
    // The German picture differs from the program's.
    HRSRC deBrush = FindResourceW(de, u"Brush.png", u"DATA");
    HRSRC brush = FindResourceW(nullptr, u"brush.png", u"DATA");
    ASSERT_NE(deBrush, nullptr);
    ASSERT_NE(brush, nullptr);
    EXPECT_NE(bytesOf(de, deBrush), bytesOf(nullptr, brush));
    // Only the language pack holds string tables.
    HRSRC strings = FindResourceW(de, u"Localizable.strings", u"DATA");
    ASSERT_NE(strings, nullptr);
    // The two bytes C3 96 are the UTF-8 form of a capital O with umlaut. The literal is split
    // after them because a hex escape takes in as many hex digits as follow, and the two letters f
    // of "ffnen" would be read as part of it.
    EXPECT_NE(bytesOf(de, strings)
                  .find("\"\xC3\x96"
                        "ffnen\""),
              std::string::npos);
    EXPECT_EQ(FindResourceW(nullptr, u"Localizable.strings", u"DATA"), nullptr);
    // What the language pack lacks comes from the program.
    EXPECT_EQ(FindResourceW(de, u"palette_customTexture_mask.png", u"DATA"), nullptr);
    // Dialog templates are translated by replacing them whole.
    HRSRC deAbout = FindResourceW(de, MAKEINTRESOURCEW(100), RT_DIALOG);
    ASSERT_NE(deAbout, nullptr);
    PlatTemplates::Dialog dialog;
    ASSERT_TRUE(PlatTemplates::readDialog(LockResource(LoadResource(de, deAbout)),
                                          SizeofResource(de, deAbout), &dialog));
    // The program's own dialog 100 has the caption "About", so "Info" proves that the template
    // came from the language pack.
    EXPECT_EQ(dialog.caption, u"Info");
}

TEST_F(Resources, LoadingNeedsADataFileFlagAndAValidPack) {
    std::u16string path = platToUtf16(kProgramDir + "/Languages/Res0407.dll");
    // The file exists, but without a data file flag the call asks for a code module. It fails with
    // the same error as the missing Res0411.dll below, so the error alone does not tell the two
    // apart.
    EXPECT_EQ(LoadLibraryExW(path.c_str(), nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    std::u16string missing = platToUtf16(kProgramDir + "/Languages/Res0411.dll");
    EXPECT_EQ(LoadLibraryExW(missing.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

    // These files exist but their contents are refused, which gives ERROR_BAD_EXE_FORMAT instead
    // of the not-found error above.
    for (const char* bad :
         {"short.pack", "not-a-pack.pack", "bad-version.pack", "data-outside.pack",
          "name-outside.pack", "table-cut.pack", "names-equal-when-folded.pack"}) {
        SCOPED_TRACE(bad);
        std::u16string p = platToUtf16(std::string(KT_TEST_DATA_DIR) + "/bad-packs/" + bad);
        // Clears the error of the previous round, so that a call failing without setting one
        // cannot pass on the old value.
        SetLastError(0);
        EXPECT_EQ(LoadLibraryExW(p.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    }
}

TEST_F(Resources, NamesStoredUnfoldedAreFoundInAnyCase) {
    // A pack from elsewhere that stores its names as written.
    std::u16string p = platToUtf16(std::string(KT_TEST_DATA_DIR) + "/unfolded-names.pack");
    HMODULE pack = LoadLibraryExW(p.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(pack, nullptr);
    for (const char16_t* name : {u"Picture.PNG", u"picture.png"}) {
        HRSRC found = FindResourceW(pack, name, u"data");
        ASSERT_NE(found, nullptr);
        // "picture bytes" is 13 characters long. Size and memcmp are used because the stored bytes
        // need not end in a zero.
        EXPECT_EQ(SizeofResource(pack, found), 13u);
        EXPECT_EQ(std::memcmp(LockResource(LoadResource(pack, found)), "picture bytes", 13), 0);
    }
    EXPECT_TRUE(FreeLibrary(pack));
}

TEST_F(Resources, FreedModulesAreRefused) {
    HMODULE de = loadGerman();
    ASSERT_NE(de, nullptr);
    EXPECT_TRUE(FreeLibrary(de));
    // The test has freed the pack itself, so TearDown must not do it again.
    german_ = nullptr;
    // A handle that was freed is recognised and refused with an error, both in a lookup and in a
    // second FreeLibrary.
    EXPECT_EQ(FindResourceW(de, u"brush.png", u"DATA"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FreeLibrary(de));
    EXPECT_TRUE(FreeLibrary(GetModuleHandleW(nullptr))); // the program stays
    EXPECT_NE(FindResourceW(nullptr, u"brush.png", u"DATA"), nullptr);
}

TEST_F(Resources, ModuleFileNamesAreCutToTheBuffer) {
    std::u16string expected = platToUtf16(kProgramDir + "/TestProgram");
    char16_t buffer[512];
    DWORD n = GetModuleFileNameW(nullptr, buffer, 512);
    EXPECT_EQ(std::u16string(buffer, n), expected);
    char16_t small[5];
    // Five characters hold four of the name and the terminating zero. When the name is cut, the
    // return value is the buffer size, 5, and not the 4 characters copied; when it fits, as above,
    // it is the length without the zero. Callers have to tell the two cases apart before they use
    // the number as a length.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 5), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(small), expected.substr(0, 4));
    HMODULE de = loadGerman();
    // A language pack answers with the path it was loaded from, not with the program's.
    n = GetModuleFileNameW(de, buffer, 512);
    EXPECT_EQ(std::u16string(buffer, n), platToUtf16(kProgramDir + "/Languages/Res0407.dll"));
}

TEST_F(Resources, CompiledTemplatesReadBack) {
    HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(100), RT_DIALOG);
    PlatTemplates::Dialog d;
    ASSERT_TRUE(PlatTemplates::readDialog(LockResource(LoadResource(nullptr, r)),
                                          SizeofResource(nullptr, r), &d));
    EXPECT_EQ(d.id, 100u);
    EXPECT_EQ(d.caption, u"About");
    EXPECT_EQ(d.cx, 200);
    EXPECT_EQ(d.cy, 80);
    EXPECT_EQ(d.style, 0x80C80080u | 0x0800u | 0x40u); // + DS_CENTER, DS_SETFONT
    EXPECT_EQ(d.fontSize, 8);
    EXPECT_EQ(d.fontFace, u"MS Shell Dlg");
    ASSERT_EQ(d.controls.size(), 3u);
    // The identifier is read back as a signed number: -1 stays -1 and does not turn into 65535.
    EXPECT_EQ(d.controls[0].id, -1);
    EXPECT_EQ(d.controls[0].className, u"Static");
    EXPECT_EQ(d.controls[0].style, 0x50000000u);
    EXPECT_EQ(d.controls[1].style, 0x50000000u | 0x1u | 0x10000u);
    // The two controls before this one have 0x50000000, which is 0x40000000 plus the WS_VISIBLE
    // bit 0x10000000. Here that bit is left out, so a reader that always added it would fail.
    EXPECT_EQ(d.controls[2].style, 0x40000000u | 0x2000u | 0x800000u); // not WS_VISIBLE
    EXPECT_EQ(d.controls[2].exStyle, 0x200u);
    EXPECT_EQ(d.controls[2].text, u"");

    r = FindResourceW(nullptr, u"idr_test_menu", RT_MENU);
    std::vector<PlatTemplates::MenuItem> menu;
    ASSERT_TRUE(PlatTemplates::readMenu(LockResource(LoadResource(nullptr, r)),
                                        SizeofResource(nullptr, r), &menu));
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].text, u"&File");
    ASSERT_EQ(menu[0].children.size(), 4u);
    // A tab separates the item's label from the shortcut text shown beside it, and it is kept as
    // part of the one string.
    EXPECT_EQ(menu[0].children[0].text, u"&New\tCtrl+N");
    EXPECT_EQ(menu[0].children[0].id, 33001u);
    EXPECT_EQ(menu[0].children[1].flags, PlatTemplates::MF_SEPARATOR);
    // A popup holds its entries in its own children vector, so the menu is a tree. The flags are
    // compared whole, which also shows that no other bits are set.
    EXPECT_EQ(menu[0].children[2].flags, PlatTemplates::MF_POPUP);
    ASSERT_EQ(menu[0].children[2].children.size(), 1u);
    EXPECT_EQ(menu[0].children[2].children[0].flags, PlatTemplates::MF_GRAYED);
    EXPECT_EQ(menu[0].children[3].id, 33002u);
    EXPECT_EQ(menu[1].children[0].flags, PlatTemplates::MF_CHECKED);
}

TEST_F(Resources, AcceleratorTablesLoadFromPacks) {
    HACCEL table = LoadAcceleratorsW(nullptr, u"IDR_TEST_MENU_ACCEL");
    ASSERT_NE(table, nullptr);
    // With a null buffer the call copies nothing and returns the number of entries, which is how a
    // caller learns the size it has to provide.
    ASSERT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 4);
    ACCEL a[4];
    ASSERT_EQ(CopyAcceleratorTableW(table, a, 4), 4);
    EXPECT_EQ(a[0].fVirt, FVIRTKEY | FCONTROL);
    EXPECT_EQ(a[0].key, 'N');
    EXPECT_EQ(a[0].cmd, 33001);
    EXPECT_EQ(a[1].key, 0x2E); // delete
    EXPECT_EQ(a[2].fVirt, FVIRTKEY | FSHIFT | FALT);
    EXPECT_EQ(a[2].key, 0x74); // F5
    // Without FVIRTKEY the key is a character and not a key code, so the lower case "a" is kept as
    // written.
    EXPECT_EQ(a[3].fVirt, 0);
    EXPECT_EQ(a[3].key, 'a');
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    // A destroyed table is refused when it is destroyed again.
    EXPECT_FALSE(DestroyAcceleratorTable(table));
    EXPECT_EQ(LoadAcceleratorsW(nullptr, u"NONE"), nullptr);
}

TEST_F(Resources, CursorsComeFromTheSystemAndFromPacks) {
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    // A system cursor comes back as the same handle each time it is asked for. The test therefore
    // destroys only the cursor it loaded from the pack.
    EXPECT_EQ(LoadCursorW(nullptr, IDC_WAIT), wait);
    EXPECT_EQ(LoadCursorW(nullptr, nullptr), nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(5)), nullptr);
    HCURSOR brush = LoadCursorW(GetModuleHandleW(nullptr), u"BRUSH.CUR");
    ASSERT_NE(brush, nullptr);
    PlatCursorInfo info;
    ASSERT_TRUE(platCursorInfo(brush, &info));
    // A systemId of 0 marks a cursor that came from a pack. Its hot spot is the point 3, 4, and
    // its picture is still in PNG form.
    EXPECT_EQ(info.systemId, 0);
    EXPECT_EQ(info.hotX, 3);
    EXPECT_EQ(info.hotY, 4);
    // This has to hold before the comparison below, which reads bytes 1 to 3 of the picture.
    ASSERT_GT(info.pictureSize, 8u);
    EXPECT_EQ(std::memcmp(info.picture + 1, "PNG", 3), 0);

    // SetCursor returns the cursor it replaces. The one kept here is put back before brush is
    // destroyed, so the current cursor is never a destroyed one.
    HCURSOR before = SetCursor(wait);
    EXPECT_EQ(SetCursor(brush), wait);
    EXPECT_EQ(GetCursor(), brush);
    SetCursor(before);
    EXPECT_TRUE(DestroyCursor(brush));
}

// A pack rewritten in place at the same size right after it was read (the
// same file, and times the coarse file clock may not tell apart) is read
// again when the hook names it again, not served from what was kept.
TEST_F(Resources, APackRewrittenRightAfterItWasReadIsReadAgain) {
    const std::string copy = testing::TempDir() + "resources_rewritten";
    std::filesystem::copy_file(kProgramDir + "/TestProgram.res", copy + ".res",
                               std::filesystem::copy_options::overwrite_existing);
    platSetProgramFileName(copy.c_str());
    HRSRC about = FindResourceW(nullptr, u"About Text", u"DATA");
    ASSERT_NE(about, nullptr);
    ASSERT_EQ(bytesOf(nullptr, about), "Plain notes of the test program.\n");
    size_t toEnd = 0;
    // toEnd receives the distance from the resource's first byte to the end of the pack, which
    // gives its place in the file. In a pack of 1000 bytes with toEnd at 300, the resource would
    // start at byte 700.
    ASSERT_TRUE(platResourceBytesFrom(LockResource(LoadResource(nullptr, about)), &toEnd));
    std::string pack;
    {
        std::ifstream in(copy + ".res", std::ios::binary);
        pack.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_LE(toEnd, pack.size());
    pack[pack.size() - toEnd] = 'p'; // "plain notes", same size
    {
        // The inner block closes the stream, so the new bytes are in the file before the hook
        // names the pack again.
        std::ofstream out(copy + ".res", std::ios::binary | std::ios::trunc);
        out.write(pack.data(), std::streamsize(pack.size()));
    }
    // Goes through null first so that the same name is set anew. The resource is then looked up
    // again, because the old handle belongs to the earlier reading.
    platSetProgramFileName(nullptr);
    platSetProgramFileName(copy.c_str());
    about = FindResourceW(nullptr, u"About Text", u"DATA");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(bytesOf(nullptr, about), "plain notes of the test program.\n");
    std::filesystem::remove(copy + ".res");
}
