#include "Components/Base/OS/Win32/ktFileAssociations.h"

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
using PlatformTestSupport::classesValue;
using PlatformTestSupport::setRegistryDefault;

/// A registry store of its own with the program's ProgID keys installed in
/// the machine hive, as an installation would leave them.
class FileAssociations : public testing::Test {
protected:
    void SetUp() override {
        dir_ =
            fs::path(testing::TempDir()) /
            ("assoc_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        setenv("PLAT_REGISTRY_DIR", dir_.c_str(), 1);
        platRegistryReset();
        setRegistryDefault(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Quillmere2.Image.PNG",
                           u"PNG image");
        setRegistryDefault(HKEY_LOCAL_MACHINE, u"Software\\Classes\\Quillmere2.Image.BMP",
                           u"BMP image");
        table_.add(u".png", u"Quillmere2.Image.PNG", u"pngfile");
        table_.add(u".bmp", u"Quillmere2.Image.BMP", u"Paint.Picture");
        table_.add(u".gif", u"Quillmere2.Image.GIF", u"giffile"); // ProgID not installed
    }
    void TearDown() override {
        platRegistrySetMachineReadOnly(false);
        platRegistryReset();
        fs::remove_all(dir_);
    }

    static IString value(const char16_t* extension, const char16_t* name = nullptr) {
        return IString(classesValue(extension, name).c_str());
    }
    std::string userHive() const {
        std::ifstream in(dir_ / "user.xml", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
    ktFileAssociations table_;
};

TEST_F(FileAssociations, AssociateThenHandBackRestoresThePreviousProgId) {
    setRegistryDefault(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.png", u"OtherViewer.png");
    EXPECT_FALSE(table_.isRegistered(u".png"));
    EXPECT_TRUE(table_.keyExists(u".png"));

    EXPECT_EQ(table_.setRegistered(u".png", true), 0);
    EXPECT_TRUE(table_.isRegistered(u".png"));
    EXPECT_EQ(value(u".png"), IString(u"Quillmere2.Image.PNG"));
    EXPECT_EQ(value(u".png", ktFileAssociations::previousProgIdValueName),
              IString(u"OtherViewer.png"));

    // Associating again writes nothing at all.
    std::string before = userHive();
    EXPECT_EQ(table_.setRegistered(u".png", true), 0);
    EXPECT_EQ(userHive(), before);

    EXPECT_EQ(table_.setRegistered(u".png", false), 0);
    EXPECT_FALSE(table_.isRegistered(u".png"));
    EXPECT_EQ(value(u".png"), IString(u"OtherViewer.png"));
    EXPECT_EQ(value(u".png", ktFileAssociations::previousProgIdValueName), IString(u"<none>"));
}

TEST_F(FileAssociations, HandBackWithoutRememberedProgIdUsesTheFixedOne) {
    // The key exists without a default value: nothing to remember.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u".bmp", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ktIStringTreeMap<bool> wanted;
    wanted[u".bmp"] = true;
    EXPECT_EQ(table_.registerAll(wanted), 0);
    EXPECT_TRUE(table_.isRegistered(u".bmp"));
    wanted[u".bmp"] = false;
    EXPECT_EQ(table_.registerAll(wanted), 0);
    EXPECT_EQ(value(u".bmp"), IString(u"Paint.Picture")); // the key is kept, never emptied
}

TEST_F(FileAssociations, FailuresByCode) {
    // The program's ProgID is not installed: 2, and nothing is written.
    EXPECT_EQ(table_.setRegistered(u".gif", true), 2);
    EXPECT_EQ(value(u".gif"), IString(u"<no key>"));
    EXPECT_FALSE(table_.keyExists(u".gif")); // no key yet: not changeable
    // Not in the table: 3, even when the registry has the extension.
    setRegistryDefault(HKEY_CLASSES_ROOT, u".jpg", u"jpegfile");
    EXPECT_EQ(table_.setRegistered(u".jpg", true), 3);
    EXPECT_FALSE(table_.keyExists(u".jpg"));
    IString progId;
    EXPECT_EQ(table_.progIdFor(u".jpg", progId), 3);
    EXPECT_EQ(table_.progIdFor(u".png", progId), 0);
    EXPECT_EQ(progId, IString(u"Quillmere2.Image.PNG"));
    // A string of another type does not count as associated.
    setRegistryDefault(HKEY_CLASSES_ROOT, u".bmp", u"Quillmere2.Image.BMP", REG_EXPAND_SZ);
    EXPECT_FALSE(table_.isRegistered(u".bmp")); // only REG_SZ counts
    EXPECT_EQ(table_.setRegistered(u".bmp", true), 0);

    // registerAll stops at the first failure, in key order.
    ktIStringTreeMap<bool> wanted;
    wanted[u".png"] = true;
    wanted[u".gif"] = true;
    wanted[u".bmp"] = false;
    EXPECT_EQ(table_.registerAll(wanted), 2); // .bmp done, .gif fails, .png untouched
    EXPECT_FALSE(table_.isRegistered(u".bmp"));
    EXPECT_FALSE(table_.isRegistered(u".png"));

    // A store that cannot be written: 5, and the association is unchanged.
    platRegistrySimulateWriteFailure(true);
    EXPECT_EQ(table_.setRegistered(u".png", true), 5);
    platRegistrySimulateWriteFailure(false);
    EXPECT_FALSE(table_.isRegistered(u".png"));

    // A row added again keeps its place and hand-back ProgID.
    table_.add(u".png", u"Quillmere2.Image.BMP", u"ignored");
    EXPECT_EQ(table_.count(), 3);
    EXPECT_EQ(table_.progIdFor(u".png", progId), 0);
    EXPECT_EQ(progId, IString(u"Quillmere2.Image.BMP"));
    table_.clear();
    EXPECT_EQ(table_.count(), 0);
}

} // namespace
