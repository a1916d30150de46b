/*
 * Tests the fixed texts that identify the program and the paths built from them. The version
 * manager supplies names, version numbers and folders; the sandbox service and the error report
 * information are checked for what they answer in this program. Tests that depend on the program
 * file or the data folder set these first, since both are settings of the whole process, and a
 * program file name that was set is cleared at the end.
 */
#include "Application/Shell/Win32/TpWinCERInfo.h"
#include "Application/Shell/Win32/TpWinSandboxService.h"
#include "Application/Shell/Win32/TpWinVersionManager.h"
#include "Components/Platform/Resources/Resources.h"
#include "Application/Shell/tests/ShellServicesTestSupport.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using ktString::IString;
using PlatformTestSupport::ScopedEnv;

namespace {

using ShellServicesTest::utf8;

} // namespace

TEST(TpVersionManager, Texts) {
    TpVersionManager* version = TpVersionManager::instance();
    ASSERT_NE(version, nullptr);
    // Both calls give the same object, so the later tests can use the derived type directly.
    EXPECT_EQ(version, TpWinVersionManager::instance());
    EXPECT_EQ(utf8(version->maker()), "Verniq");
    EXPECT_EQ(utf8(version->productName()), "Quillmere Nuvex Edition");
    EXPECT_EQ(utf8(version->majorVersion()), "2.0");
    EXPECT_EQ(utf8(version->version()), "2.0.2");
    EXPECT_EQ(utf8(version->fullVersion()), "2.0.2.495");
    EXPECT_EQ(utf8(version->buildNumber()), "431100");
    EXPECT_EQ(utf8(version->buildStamp()), "201403120732");
    // The build stamp 201403120732 split into groups of 4, 2, 2, 2 and 2 digits. The release year
    // matches the first group.
    EXPECT_EQ(utf8(version->buildDateText()), "2014 03 12 07 32");
    EXPECT_EQ(version->releaseYear(), 2014);
    EXPECT_EQ(utf8(version->versionBanner()),
              "\nQuillmere Nuvex Edition 2.0.2.495 2014 03 12 07 32 (Build 431100)\n");
    EXPECT_EQ(utf8(version->dataFolderRelative()), "Verniq\\Quillmere Nuvex Edition\\2.0");
    // The registry key says "Quillmere Atlas" where the data folder says "Quillmere Nuvex
    // Edition". The two must not be built from one name, or stored settings would no longer be
    // found.
    EXPECT_EQ(utf8(version->registryKey()), "SOFTWARE\\Verniq\\Quillmere Atlas\\2.0");
    EXPECT_EQ(utf8(version->productCode()), "KLN010");
}

TEST(TpVersionManager, ProgramFolderIsTheFolderOfTheProgramFile) {
    platSetProgramFileName("/opt/quillmere/bin/QuillmereNuvexEdition");
    TpWinVersionManager* version = TpWinVersionManager::instance();
    EXPECT_EQ(utf8(version->programPath()), "/opt/quillmere/bin/QuillmereNuvexEdition");
    EXPECT_EQ(utf8(version->programFolder()), "/opt/quillmere/bin");
    // Clears the name, so that it does not carry over into later tests.
    platSetProgramFileName(nullptr);
}

TEST(TpVersionManager, DataFolderLiesUnderTheApplicationDataFolder) {
    const std::string base = testing::TempDir() + "tpversion-data";
    std::filesystem::create_directories(base);
    ScopedEnv data("XDG_DATA_HOME", base.c_str());
    TpWinVersionManager* version = TpWinVersionManager::instance();
    // The relative data folder put under the base, with its backslashes turned into slashes.
    EXPECT_EQ(utf8(version->dataFolder()), base + "/Verniq/Quillmere Nuvex Edition/2.0");
    EXPECT_EQ(utf8(version->appDataPath(IString(u"a\\b"))), base + "/a/b");

    // No application-data folder can be resolved: an empty text.
    ScopedEnv noData("XDG_DATA_HOME", nullptr);
    // HOME has to go too, because the data folder defaults to a place under it when XDG_DATA_HOME
    // is not set. The settings are undone in reverse order, so the null value for XDG_DATA_HOME
    // ends before the one that named base.
    ScopedEnv noHome("HOME", nullptr);
    EXPECT_TRUE(version->appDataPath(IString(u"Verniq")).isEmpty());
}

TEST(TpWinSandboxService, NeverConfinesThisProgram) {
    TpWinSandboxService* sandbox = TpWinSandboxService::instance();
    EXPECT_FALSE(sandbox->isSandboxed());
    EXPECT_FALSE(sandbox->beginSandboxAccess());
    const std::string folder = utf8(sandbox->sandboxFolder());
    EXPECT_FALSE(folder.empty());
    // Only the last part of the path is kept, so files of the same name from different folders end
    // up at the same sandbox path.
    EXPECT_EQ(utf8(sandbox->sandboxPath(IString(u"/home/me/pictures/cat.png"))),
              folder + "/cat.png");
    EXPECT_EQ(utf8(sandbox->sandboxPath(IString(u"cat.png"))), folder + "/cat.png");
}

TEST(TpWinCERInfo, ProgramConfigurationComesFromTheVersionManager) {
    const std::string base = testing::TempDir() + "tpversion-cer";
    std::filesystem::create_directories(base);
    ScopedEnv data("XDG_DATA_HOME", base.c_str());
    platSetProgramFileName("/opt/quillmere/bin/QuillmereNuvexEdition");
    // The caller owns the object that createForProgram() returns.
    std::unique_ptr<TpWinCERInfo> info(TpWinCERInfo::createForProgram());
    EXPECT_EQ(utf8(info->productName()), "Quillmere Nuvex Edition");
    // The build stamp and the build number joined by a hyphen.
    EXPECT_EQ(utf8(info->buildVersion()), "201403120732-431100");
    // The three-part version, unlike the "2.0" that ends the registry key.
    EXPECT_EQ(utf8(info->registryVersion()), "2.0.2");
    EXPECT_EQ(utf8(info->programPath()), "/opt/quillmere/bin/QuillmereNuvexEdition");
    EXPECT_EQ(utf8(info->dataFolder()), base + "/Verniq/Quillmere Nuvex Edition/2.0");
    platSetProgramFileName(nullptr);
}
