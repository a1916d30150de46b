/*
 * Checks how Windows folder ids, the Documents and Pictures folders, file listing and the
 * read-only test are answered from a home folder with XDG directories. Each fixture test gets a
 * scratch tree and has HOME, XDG_DATA_HOME and XDG_CONFIG_HOME pointed into it before its body
 * runs. The tests then change files in that tree, for instance user-dirs.dirs, and compare the
 * answers with paths built from root_.
 */
#include "Components/Base/OS/Win32/ktWinFileSystemManager.h"

#include "Components/Base/OS/Win32/ktWinSpecialFolders.h"
#include "Components/Platform/Shell/ShellFolders.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using PlatformTestSupport::ScopedEnv;

namespace fs = std::filesystem;
using ktString::IString;

std::string utf8(const char16_t* s) {
    return IString(s).asUTF8();
}

/// A private home with its own XDG folders; the real user's folders are
/// never touched.
class SpecialFolders : public testing::Test {
protected:
    void SetUp() override {
        // The folder carries the test's name, so tests of this fixture do not share a tree. The
        // remove_all that follows clears what an aborted run may have left behind.
        root_ =
            fs::path(testing::TempDir()) /
            ("fsm_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        // Only the config folder is made here. The data folder stays absent, so the application
        // data test also shows that missing parents are created.
        fs::create_directories(root_ / "home" / "config");
        saved_.push_back(std::make_unique<ScopedEnv>("HOME", (root_ / "home").c_str()));
        saved_.push_back(
            std::make_unique<ScopedEnv>("XDG_DATA_HOME", (root_ / "home" / "data").c_str()));
        saved_.push_back(
            std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (root_ / "home" / "config").c_str()));
    }
    void TearDown() override {
        // Ends the environment overrides before the tree is deleted, so that the three variables
        // do not name a folder that is gone.
        saved_.clear();
        fs::remove_all(root_);
    }
    // Each call replaces the whole file. The temporary stream closes at the end of the statement,
    // so the next lookup reads the complete text.
    void writeUserDirs(const std::string& text) {
        std::ofstream(root_ / "home" / "config" / "user-dirs.dirs") << text;
    }

    fs::path root_;
    std::vector<std::unique_ptr<ScopedEnv>> saved_;
};

TEST_F(SpecialFolders, AppDataFolderIsJoinedAndCreated) {
    char16_t out[MAX_PATH];
    // Backslashes in the relative part become folder levels: this name gives three nested folders
    // below XDG_DATA_HOME, and the space in the middle one is kept.
    ASSERT_TRUE(getSpecialFolderPath(CSIDL_APPDATA, u"Verniq\\Quillmere Atlas\\2.0", out, true));
    fs::path expected = root_ / "home" / "data" / "Verniq" / "Quillmere Atlas" / "2.0";
    EXPECT_EQ(utf8(out), expected.string());
    EXPECT_TRUE(fs::is_directory(expected));
    // An existing folder is answered without change.
    fs::path marker = expected / "keep";
    std::ofstream(marker) << "x";
    ASSERT_TRUE(getSpecialFolderPath(CSIDL_APPDATA, u"Verniq\\Quillmere Atlas\\2.0", out, true));
    EXPECT_TRUE(fs::exists(marker));
    // Without creation the path is only composed.
    ASSERT_TRUE(getSpecialFolderPath(CSIDL_APPDATA, u"Other", out, false));
    EXPECT_EQ(utf8(out), (root_ / "home" / "data" / "Other").string());
    EXPECT_FALSE(fs::exists(root_ / "home" / "data" / "Other"));
    // Unknown folders and results too long for the buffer fail.
    EXPECT_FALSE(getSpecialFolderPath(0x7F, u"x", out, true));
    // 300 characters are more than MAX_PATH on Windows (260) even before the root is put in front.
    // The call has to fail rather than shorten the path.
    std::u16string longName(300, u'a');
    EXPECT_FALSE(getSpecialFolderPath(CSIDL_APPDATA, longName.c_str(), out, false));
}

TEST_F(SpecialFolders, DocumentsAndPicturesFromUserDirectories) {
    // One manager serves the whole test while user-dirs.dirs is rewritten under it. The changing
    // answers show that the file is consulted again after each rewrite.
    ktWinFileSystemManager manager;
    // Nothing configured: documents are the home folder, pictures follow.
    EXPECT_EQ(std::string(manager.documentsFolder().asUTF8()), (root_ / "home").string());
    EXPECT_EQ(std::string(manager.picturesFolder().asUTF8()), (root_ / "home").string());

    writeUserDirs("# written by xdg-user-dirs-update\n"
                  "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                  "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
    EXPECT_EQ(std::string(manager.documentsFolder().asUTF8()), (root_ / "home" / "Docs").string());
    EXPECT_TRUE(fs::is_directory(root_ / "home" / "Docs")); // created on request
    // No pictures folder configured: the documents folder stands in.
    EXPECT_EQ(std::string(manager.picturesFolder().asUTF8()), (root_ / "home" / "Docs").string());

    // The pictures entry is an absolute path here, while the documents entry starts with $HOME;
    // both forms have to be understood.
    writeUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_PICTURES_DIR=\"" +
                  (root_ / "pics").string() + "\"\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
    EXPECT_EQ(std::string(manager.picturesFolder().asUTF8()), (root_ / "pics").string());

    fs::create_directories(root_ / "home" / "Desk");
    // The folder is configured and created as "Desk" but asked for as "DESK": the comparison
    // ignores case, as Windows paths do.
    std::string desk = (root_ / "home" / "DESK").string();
    EXPECT_TRUE(isDesktopFolder(IString(desk.c_str(), ktString::UTF8).asWChar()));
    // A folder below the desktop is not the desktop, so the whole path has to match and not just
    // its beginning.
    std::string sub = (root_ / "home" / "Desk" / "x").string();
    EXPECT_FALSE(isDesktopFolder(IString(sub.c_str(), ktString::UTF8).asWChar()));
    EXPECT_FALSE(isDesktopFolder(nullptr));
    EXPECT_FALSE(manager.temporaryFolder().isEmpty());
    EXPECT_FALSE(manager.noteFileSaved(u"/x"));
}

TEST_F(SpecialFolders, ListFilesGivesVisibleFilesByFullPath) {
    ktWinFileSystemManager manager;
    fs::path dir = root_ / "list";
    fs::create_directories(dir / "sub");
    for (const char* name : {"b.png", "a.tif", ".hidden.png"})
        std::ofstream(dir / name) << "x";
    std::ofstream(dir / "sub" / "inner.png") << "x";

    ktDListOf<ktOS::Filename> files;
    // The stale entry shows that listFiles replaces the list's contents; an appended result would
    // fail the comparison below.
    files.pushBack(ktOS::Filename(IString(u"/stale")));
    ASSERT_TRUE(manager.listFiles(IString(dir.c_str(), ktString::UTF8), files));
    std::vector<std::string> got;
    for (auto it = files.begin(); it != files.end(); ++it)
        got.push_back((*it).string().asUTF8());
    // The order counts as well: b.png was written first, yet a.tif is expected first. inner.png is
    // absent because sub-folders are not entered.
    EXPECT_EQ(got, (std::vector<std::string>{(dir / "a.tif").string(), (dir / "b.png").string()}));

    ASSERT_TRUE(
        manager.listFiles(IString((dir.string() + "/sub/..").c_str(), ktString::UTF8), files));
    // The hidden file goes too, so that only "sub" remains. The list still holds the two earlier
    // names, so its emptiness afterwards shows that an empty result clears it.
    fs::remove(dir / "a.tif");
    fs::remove(dir / "b.png");
    fs::remove(dir / ".hidden.png");
    ASSERT_TRUE(manager.listFiles(IString(dir.c_str(), ktString::UTF8), files));
    EXPECT_TRUE(files.empty()); // only a sub-folder left
    EXPECT_FALSE(manager.listFiles(IString((dir / "missing").c_str(), ktString::UTF8), files));
}

TEST_F(SpecialFolders, ReadOnlyFiles) {
    ktWinFileSystemManager manager;
    fs::path file = root_ / "ro.tif";
    std::ofstream(file) << "x";
    IString path(file.c_str(), ktString::UTF8);
    EXPECT_FALSE(manager.isReadOnly(path));
    // fs::permissions replaces all permission bits by default, so this takes the write bit from
    // owner, group and others alike.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(manager.isReadOnly(path));
    // A missing file answers false, so false alone does not tell a caller that the file exists or
    // can be written.
    EXPECT_FALSE(manager.isReadOnly(IString((root_ / "none").c_str(), ktString::UTF8)));
    EXPECT_EQ(ktFileSystemManager::instance(), ktFileSystemManagerInstance);
    EXPECT_NE(ktFileSystemManagerInstance, nullptr);
}

} // namespace
