/*
 * Checks that an association-change notification turns the file classes in the user's registry
 * into the default-applications section of mimeapps.list. A test writes classes through setString,
 * triggers the mirroring, then compares the file's whole text or checks that it is absent. The
 * fixture keeps registry and config under one scratch directory, emptied before and after each
 * test.
 */
#include "Components/Platform/Shell/ShellNotify.h"

#include "Components/Platform/Registry/Registry.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using PlatformTestSupport::ScopedEnv;
using PlatformTestSupport::setRegistryDefault;

// Creates the key when it is missing; a null name writes the key's default value. A failed ASSERT
// leaves this helper, not the calling test.
void setString(const char16_t* path, const char16_t* name, const char16_t* text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    const std::u16string s(text);
    // The byte count includes the terminating null: "viewer" is 6 characters, so 14 bytes.
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(s.c_str()),
                             DWORD((s.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

class ShellNotify : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(testing::TempDir()) / "shellnotify";
        fs::remove_all(dir);
        registry = std::make_unique<ScopedEnv>("PLAT_REGISTRY_DIR", (dir / "registry").c_str());
        config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (dir / "config").c_str());
        platRegistryReset();
    }
    void TearDown() override {
        platRegistryReset();
        config.reset();
        registry.reset();
        fs::remove_all(dir);
    }
    // A missing file reads as an empty string, just like an empty one, so a test for absence has
    // to ask the file system instead.
    std::string list() {
        std::ifstream in(dir / "config" / "mimeapps.list");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path dir;
    std::unique_ptr<ScopedEnv> registry;
    std::unique_ptr<ScopedEnv> config;
};

} // namespace

TEST_F(ShellNotify, OnlyOurProgIdsWithAUsableEntryAreMirrored) {
    setString(u"Software\\Classes\\Ours.Raw", u"DesktopEntry", u"ours.desktop");
    // An entry that climbs out of its directory is not usable, so .png, which leads to this class,
    // must not appear in the list.
    setString(u"Software\\Classes\\Bad.Entry", u"DesktopEntry", u"../evil.desktop");
    setString(u"Software\\Classes\\Plain.Viewer", nullptr, u"viewer");
    setString(u"Software\\Classes\\.raw", nullptr, u"Ours.Raw");
    setString(u"Software\\Classes\\.raw", u"Content Type", u"image/x-raw");
    setString(u"Software\\Classes\\.png", nullptr, u"Bad.Entry");
    setString(u"Software\\Classes\\.gif", nullptr, u"Plain.Viewer");
    setString(u"Software\\Classes\\.odd", nullptr, u"Ours.Raw"); // no type known: skipped
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    EXPECT_EQ(list(), "[Default Applications]\nimage/x-raw=ours.desktop;\n");

    // Other events change nothing.
    setString(u"Software\\Classes\\.raw", nullptr, u"Plain.Viewer");
    // .raw now leads to a class without a DesktopEntry, but this event is not the association one,
    // so the old line stays until the next call. That call drops the line and keeps the section
    // header.
    SHChangeNotify(0x2, SHCNF_IDLIST, nullptr, nullptr);
    EXPECT_EQ(list(), "[Default Applications]\nimage/x-raw=ours.desktop;\n");
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    EXPECT_EQ(list(), "[Default Applications]\n");
}

TEST_F(ShellNotify, WithoutProgramsOfOursTheFileIsNotTouched) {
    setString(u"Software\\Classes\\.png", nullptr, u"pngfile");
    // Having nothing to mirror counts as success, and no file is created for it.
    EXPECT_TRUE(platMirrorAssociations());
    EXPECT_FALSE(fs::exists(dir / "config" / "mimeapps.list"));
}
