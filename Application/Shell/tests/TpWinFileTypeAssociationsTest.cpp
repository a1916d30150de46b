/*
 * Checks that image types can be associated with the program and handed back, both in the registry
 * and in the desktop's list of default applications. The fixture builds a private registry store
 * in which other handlers own most extensions, then makes the machine hive read-only. The tests
 * change types through TpWinFileTypeAssociations and read the results from the store, from a
 * second object or from the list file. Registry settings are process-wide, so each test depends on
 * the fixture's setup and cleanup.
 */
#include "Application/Shell/Win32/TpWinFileTypeAssociations.h"

#include "Components/Platform/Registry/Registry.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using ktString::IString;

using PlatformTestSupport::setRegistryDefault;

// A file that cannot be opened gives an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

IString defaultOf(const char16_t* extension) {
    return IString(PlatformTestSupport::classesValue(extension).c_str());
}

/// A registry store of its own with the program installed (its ProgID keys
/// in the machine hive) and the system's handlers on every extension.
class FileTypes : public testing::Test {
protected:
    void SetUp() override {
        // The folder carries the test's name, so tests do not share a store; remnants of an
        // earlier run are removed first.
        dir_ = fs::path(testing::TempDir()) /
               ("filetypes_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        setenv("PLAT_REGISTRY_DIR", dir_.c_str(), 1);
        // The list of default applications is found through this variable. Redirecting it keeps
        // the tests away from the real user's choices.
        config_ = std::make_unique<PlatformTestSupport::ScopedEnv>(
            "XDG_CONFIG_HOME", (dir_ / "config").c_str());
        platRegistryReset();
        // An association needs its ProgID key to exist, as the test with the deleted JPEG key
        // shows.
        for (const char16_t* progId : {u"Software\\Classes\\Quillmere2.Image.TIFF",
                                       u"Software\\Classes\\Quillmere2.Image.PNG",
                                       u"Software\\Classes\\Quillmere2.Image.GIF",
                                       u"Software\\Classes\\Quillmere2.Image.BMP",
                                       u"Software\\Classes\\Quillmere2.Image.JPEG"})
            setRegistryDefault(HKEY_LOCAL_MACHINE, progId, u"image");
        // These are the handlers that handing back must restore. The ".bmp" extension gets none,
        // which gives the tests a type that has no previous owner.
        setRegistryDefault(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.tif", u"PhotoViewer.tif");
        setRegistryDefault(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.tiff", u"PhotoViewer.tif");
        setRegistryDefault(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.png", u"PhotoViewer.png");
        setRegistryDefault(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.gif", u"giffile");
        setRegistryDefault(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.jpg", u"jpegfile");
        setRegistryDefault(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.jpe", u"jpegfile");
        setRegistryDefault(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.jpeg", u"jpegfile");
        // Must come after the writes above, which go to the machine hive. From here on an
        // association has to succeed without writing there.
        platRegistrySetMachineReadOnly(true); // an ordinary user
    }
    void TearDown() override {
        // Lifted again so that the next test's SetUp can write its machine keys.
        platRegistrySetMachineReadOnly(false);
        platRegistryReset();
        config_.reset();
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::unique_ptr<PlatformTestSupport::ScopedEnv> config_;
};

TEST_F(FileTypes, AssociateReadStateAndHandBack) {
    TpWinFileTypeAssociations types;
    EXPECT_FALSE(types.isTIFF() || types.isPNG() || types.isGIF() || types.isJPEG() ||
                 types.isBMP());
    EXPECT_TRUE(types.canChangeTIFF());
    EXPECT_TRUE(types.canChangeJPEG());
    EXPECT_FALSE(types.canChangeBMP()); // no ".bmp" key at all

    EXPECT_TRUE(types.setTIFF(true));
    EXPECT_TRUE(types.setPNG(true));
    // A second object has to read the state from the registry, so this shows that the change was
    // stored and not just remembered by `types`.
    TpWinFileTypeAssociations fresh;
    EXPECT_TRUE(fresh.isTIFF());
    EXPECT_TRUE(fresh.isPNG());
    EXPECT_FALSE(fresh.isJPEG());
    EXPECT_EQ(defaultOf(u".tiff"), IString(u"Quillmere2.Image.TIFF"));

    // Handing back restores the viewer that had the types before.
    EXPECT_TRUE(fresh.setTIFF(false));
    EXPECT_TRUE(fresh.setPNG(false));
    EXPECT_EQ(defaultOf(u".tif"), IString(u"PhotoViewer.tif"));
    EXPECT_EQ(defaultOf(u".tiff"), IString(u"PhotoViewer.tif"));
    EXPECT_EQ(defaultOf(u".png"), IString(u"PhotoViewer.png"));
    fresh.refreshFlags();
    EXPECT_FALSE(fresh.isTIFF());

    // BMP had no key: associating creates it; handing back, with nothing
    // remembered, writes the system's usual handler.
    EXPECT_TRUE(fresh.setBMP(true));
    EXPECT_TRUE(fresh.setBMP(false));
    EXPECT_EQ(defaultOf(u".bmp"), IString(u"Paint.Picture"));
}

TEST_F(FileTypes, ResetOfAllSettingsAssociatesOnlyTIFF) {
    TpWinFileTypeAssociations types;
    // JPEG and GIF are switched on so that the reset has something to hand back; TIFF starts off,
    // so the reset has to associate it itself.
    ASSERT_TRUE(types.setJPEG(true));
    ASSERT_TRUE(types.setGIF(true));
    notifyPreferenceReset(4); // not the reset of all settings: nothing changes
    types.refreshFlags();
    EXPECT_TRUE(types.isJPEG());
    notifyPreferenceReset(15);
    // The reset works on the registry without this object, so its flags must be read again before
    // they are checked.
    types.refreshFlags();
    EXPECT_TRUE(types.isTIFF());
    EXPECT_FALSE(types.isJPEG());
    EXPECT_FALSE(types.isGIF());
    EXPECT_FALSE(types.isPNG());
    EXPECT_EQ(defaultOf(u".jpe"), IString(u"jpegfile"));
    EXPECT_EQ(defaultOf(u".gif"), IString(u"giffile"));
}

TEST_F(FileTypes, MissingProgIdFailsAndStopsTheType) {
    platRegistrySetMachineReadOnly(false);
    HKEY classes = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes", 0, KEY_ALL_ACCESS, &classes),
              ERROR_SUCCESS);
    // Only the ProgID goes; the extensions keep their "jpegfile" handler, which must survive the
    // failed attempt.
    ASSERT_EQ(RegDeleteKeyW(classes, u"Quillmere2.Image.JPEG"), ERROR_SUCCESS);
    RegCloseKey(classes);
    TpWinFileTypeAssociations types;
    // The call reports the failure, and no extension is pointed at the missing ProgID.
    EXPECT_FALSE(types.setJPEG(true));
    EXPECT_TRUE(types.isJPEG()); // the requested state is stored anyway
    EXPECT_EQ(defaultOf(u".jpg"), IString(u"jpegfile"));
    EXPECT_EQ(defaultOf(u".jpeg"), IString(u"jpegfile"));
}

TEST_F(FileTypes, TheDesktopFollowsTheAssociations) {
    // The installation names the program's desktop entry in its ProgIDs.
    platRegistrySetMachineReadOnly(false);
    // Only TIFF and PNG name a desktop entry, and these are the two types whose lines are expected
    // to change in the list.
    for (const char16_t* progId :
         {u"Software\\Classes\\Quillmere2.Image.TIFF", u"Software\\Classes\\Quillmere2.Image.PNG"}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, progId, 0, KEY_SET_VALUE, &key),
                  ERROR_SUCCESS);
        const std::u16string entry = u"quillmere.desktop";
        ASSERT_EQ(RegSetValueExW(key, u"DesktopEntry", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(entry.c_str()),
                                 DWORD((entry.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    platRegistrySetMachineReadOnly(true);
    const fs::path list = dir_ / "config" / "mimeapps.list";
    fs::create_directories(list.parent_path());
    // PNG already has a default here and TIFF has none, which covers both ways of adding an entry.
    // The same PNG line stands in a second section to show that only the defaults are edited. The
    // temporary stream closes at the end of the statement, so the text is on disk before the
    // associations are made.
    std::ofstream(list) << "# the user's choices\n"
                           "[Default Applications]\n"
                           "image/png=viewer.desktop;\n"
                           "text/plain=editor.desktop;\n"
                           "\n"
                           "[Added Associations]\n"
                           "image/png=viewer.desktop;\n";

    TpWinFileTypeAssociations types;
    ASSERT_TRUE(types.setPNG(true));
    ASSERT_TRUE(types.setTIFF(true));
    // For PNG the program goes in front and the old viewer stays behind it as the next choice.
    // TIFF gets a new line at the end of its section, before the blank line. The comment, the
    // other entries and their order are kept.
    EXPECT_EQ(readFile(list), "# the user's choices\n"
                              "[Default Applications]\n"
                              "image/png=quillmere.desktop;viewer.desktop;\n"
                              "text/plain=editor.desktop;\n"
                              "image/tiff=quillmere.desktop;\n"
                              "\n"
                              "[Added Associations]\n"
                              "image/png=viewer.desktop;\n");

    // Nothing to change: no write and no notice (a removed file stays away).
    fs::remove(list);
    ASSERT_TRUE(types.setPNG(true));
    EXPECT_FALSE(fs::exists(list));

    // The list was removed above, so it is written again with the program in both lines, giving
    // the hand-back something to take out.
    std::ofstream(list) << "[Default Applications]\n"
                           "image/png=quillmere.desktop;viewer.desktop;\n"
                           "image/tiff=quillmere.desktop;\n";
    ASSERT_TRUE(types.setPNG(false));
    ASSERT_TRUE(types.setTIFF(false));
    // PNG loses only the program's entry and falls back to the viewer. TIFF has no other handler
    // left, so its whole line disappears instead of staying empty.
    EXPECT_EQ(readFile(list), "[Default Applications]\n"
                              "image/png=viewer.desktop;\n");
}

} // namespace
