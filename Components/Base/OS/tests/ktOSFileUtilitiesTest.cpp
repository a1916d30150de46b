/*
 * Tests the path-based functions for copying, moving, renaming, deleting and reading files, and
 * those that make and clean up private temporary files. One fixture only gives a scratch
 * directory; the other also points TMPDIR into it, so temporary files stay inside the test's own
 * folder. The copy, move, rename and delete functions return small numbers of their own, which is
 * why the tests compare with literals and not with the ktOS::File status names. Expected system
 * texts are fetched from systemErrorText() with the matching errno, so the tests do not depend on
 * the system's wording.
 */
#include "Components/Base/OS/ktOSFileUtilities.h"

#include "Components/Base/OS/ktOSSystemError.h"
#include "Components/Base/OS/tests/ktOSTestSupport.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <regex>
#include <sys/time.h>

using ktOS::Filename;
using ktString::IString;
using ktUtil::Error;
using namespace ktOSTest;
using PlatformTestSupport::ScopedEnv;

namespace {

class ktOSFileUtilitiesTest : public ScratchDir {};

// Points the private temporary folder into the test's scratch folder for
// the test's lifetime.
class ktOSTempNameTest : public ScratchDir {
protected:
    // The base class has to run first, because dir is needed for both lines after it. Only the
    // expected folder name is worked out here, for example one ending in "-1000" for user id 1000;
    // the folder itself is left for the code under test to create.
    void SetUp() override {
        ScratchDir::SetUp();
        tmpdir = std::make_unique<ScopedEnv>("TMPDIR", dir.c_str());
        folder = dir + "/quillmere-" + std::to_string(::geteuid());
    }
    // Undone in reverse order: TMPDIR is restored while the directory it points into has not yet
    // been given up.
    void TearDown() override {
        tmpdir.reset();
        ScratchDir::TearDown();
    }
    // Held by pointer because its value is first known in SetUp(), after the fixture object has
    // been built.
    std::unique_ptr<ScopedEnv> tmpdir;
    std::string folder;
};

// Sets access and modification time to 8 days ago, which is 691200 seconds. Writing to the file
// afterwards would make it new again, so this has to be the last step of preparing it. A failed
// ASSERT in here ends only this function, not the test that called it.
void makeOld(const std::string& path) {
    struct timeval times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - 8 * 24 * 3600;
    times[0].tv_usec = times[1].tv_usec = 0;
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

} // namespace

TEST_F(ktOSFileUtilitiesTest, StatusQueriesByPath) {
    writeFile(path("file"), "abc");
    ktOS::FileInfo info;
    ASSERT_FALSE(ktOS::getFileInfo(wpath("file"), info).isError());
    EXPECT_TRUE(info.isFile);
    EXPECT_EQ(info.size, 3);

    // One check for each kind of argument: Filename, C text, CString and wide text. The overloads
    // do not all treat the path alike, as the trailing slash below shows.
    EXPECT_TRUE(ktOS::exists(Filename(wpath("file"))));
    EXPECT_TRUE(ktOS::exists(path("file").c_str()));
    EXPECT_TRUE(ktOS::exists(ktString::CString(path("file").c_str())));
    EXPECT_TRUE(ktOS::exists(wpath("file").asWChar()));
    EXPECT_FALSE(ktOS::exists(path("none").c_str()));
    // The C-text form normalises; the CString form takes the text as it is.
    EXPECT_TRUE(ktOS::exists((path("file") + "/").c_str()));
    EXPECT_FALSE(ktOS::exists(ktString::CString((path("file") + "/").c_str())));

    EXPECT_TRUE(ktOS::isWritable(path("file").c_str()));
    // A file that does not exist counts as not writable, even though its folder would allow it to
    // be created.
    EXPECT_FALSE(ktOS::isWritable(path("none").c_str()));
}

// The last argument permits overwriting. Without it an existing target gives code 3 with the
// system's EEXIST text and keeps its contents; a target that does not exist yet is created either
// way.
TEST_F(ktOSFileUtilitiesTest, CopyFileKeepsAnExistingTargetUnlessAskedToOverwrite) {
    writeFile(path("from"), "new");
    writeFile(path("to"), "old");
    Error refused = ktOS::copyFile(Filename(wpath("from")), Filename(wpath("to")), false);
    EXPECT_EQ(refused.code(), 3);
    EXPECT_EQ(std::string(refused.messageAsChar()), "Error copying " + path("from") + " to " +
                                                        path("to") + ": " +
                                                        utf8(ktOS::systemErrorText(EEXIST)));
    EXPECT_EQ(readFile(path("to")), "old");

    EXPECT_FALSE(ktOS::copyFile(path("from").c_str(), path("to").c_str(), true).isError());
    EXPECT_EQ(readFile(path("to")), "new");
    EXPECT_EQ(readFile(path("from")), "new");

    EXPECT_FALSE(ktOS::copyFile(path("from").c_str(), path("fresh").c_str(), false).isError());
    EXPECT_EQ(readFile(path("fresh")), "new");
}

TEST_F(ktOSFileUtilitiesTest, CopyFileCarriesPermissionsAndModificationTime) {
    writeFile(path("script"), "#!/bin/sh\n");
    ASSERT_EQ(::chmod(path("script").c_str(), 0750), 0);
    // The source is made 8 days old so that equal times prove the time was carried over. With two
    // files made in the same second they would match by chance.
    makeOld(path("script"));
    ASSERT_FALSE(ktOS::copyFile(path("script").c_str(), path("copy").c_str(), false).isError());
    struct stat from, to;
    ASSERT_EQ(::stat(path("script").c_str(), &from), 0);
    ASSERT_EQ(::stat(path("copy").c_str(), &to), 0);
    EXPECT_EQ(to.st_mode & 07777, 0750u);
    EXPECT_EQ(to.st_mtime, from.st_mtime);
}

// Code 2 stands for a missing source here, and 1 for a target that cannot be created or a source
// that is a directory. Overwriting is allowed in all three calls, so none of them fails because of
// an existing target.
TEST_F(ktOSFileUtilitiesTest, CopyFileFailuresNameBothPaths) {
    Error missing = ktOS::copyFile(path("none").c_str(), path("to").c_str(), true);
    EXPECT_EQ(missing.code(), 2);
    EXPECT_EQ(std::string(missing.messageAsChar()), "Error copying " + path("none") + " to " +
                                                        path("to") + ": " +
                                                        utf8(ktOS::systemErrorText(ENOENT)));
    // The source has to be opened before the target is created, or a failed copy would leave an
    // empty file behind.
    EXPECT_FALSE(pathExists(path("to")));

    writeFile(path("from"), "x");
    Error noDir = ktOS::copyFile(path("from").c_str(), path("no/dir/to").c_str(), true);
    EXPECT_EQ(noDir.code(), 1);

    ASSERT_EQ(::mkdir(path("folder").c_str(), 0700), 0);
    EXPECT_EQ(ktOS::copyFile(path("folder").c_str(), path("x").c_str(), true).code(), 1);
}

// The source may be deleted only once the copy has succeeded. When the target exists and
// overwriting is off, the move returns copyFile's code 3 and the source is still there.
TEST_F(ktOSFileUtilitiesTest, MoveFileCopiesThenDeletesTheSource) {
    writeFile(path("a"), "moved");
    ASSERT_EQ(::mkdir(path("other").c_str(), 0700), 0);
    EXPECT_FALSE(ktOS::moveFile(path("a").c_str(), path("other/a").c_str(), false).isError());
    EXPECT_FALSE(pathExists(path("a")));
    EXPECT_EQ(readFile(path("other/a")), "moved");

    writeFile(path("b"), "stays");
    writeFile(path("other/b"), "there");
    EXPECT_EQ(ktOS::moveFile(path("b").c_str(), path("other/b").c_str(), false).code(), 3);
    EXPECT_EQ(readFile(path("b")), "stays");
}

TEST_F(ktOSFileUtilitiesTest, RenameFileWithinAndAcrossDirectories) {
    writeFile(path("a"), "1");
    EXPECT_FALSE(ktOS::renameFile(path("a").c_str(), path("b").c_str()).isError());
    EXPECT_EQ(readFile(path("b")), "1");

    ASSERT_EQ(::mkdir(path("sub").c_str(), 0700), 0);
    EXPECT_FALSE(ktOS::renameFile(path("b").c_str(), path("sub/c").c_str()).isError());
    EXPECT_FALSE(pathExists(path("b")));
    EXPECT_EQ(readFile(path("sub/c")), "1");

    // The three failures from here on all return 6, so a caller can tell them apart only by the
    // text.
    Error missing = ktOS::renameFile(path("none").c_str(), path("target").c_str());
    EXPECT_EQ(missing.code(), 6);
    EXPECT_EQ(std::string(missing.messageAsChar()),
              "File or path specified by " + path("target") + " name not found.");

    // Within one directory an existing target is never replaced.
    writeFile(path("x"), "x");
    writeFile(path("y"), "y");
    Error taken = ktOS::renameFile(path("x").c_str(), path("y").c_str());
    EXPECT_EQ(taken.code(), 6);
    EXPECT_STREQ(taken.messageAsChar(),
                 "A component of either path prefix deniessearch permission");
    EXPECT_EQ(readFile(path("y")), "y");

    // The source, parent/., is the very directory the target would lie in, so the rename cannot be
    // carried out.
    ASSERT_EQ(::mkdir(path("parent").c_str(), 0700), 0);
    Error dot = ktOS::renameFile(path("parent/.").c_str(), path("parent/x").c_str());
    EXPECT_EQ(dot.code(), 6);
    EXPECT_STREQ(dot.messageAsChar(),
                 "source is a parent directory of target, or an attempt is made to rename the .  "
                 "or ..  directory.");
}

// Unlike copyFile, the message is the bare system text without any path, so a caller who wants to
// show the file name has to add it. Directories are refused and left in place.
TEST_F(ktOSFileUtilitiesTest, DeleteFileReportsTheSystemText) {
    writeFile(path("f"), "");
    EXPECT_FALSE(ktOS::deleteFile(path("f").c_str()).isError());
    EXPECT_FALSE(pathExists(path("f")));

    Error missing = ktOS::deleteFile(path("f").c_str());
    EXPECT_EQ(missing.code(), 1);
    EXPECT_EQ(utf8(*missing.message()), utf8(ktOS::systemErrorText(ENOENT)));

    ASSERT_EQ(::mkdir(path("dir").c_str(), 0700), 0);
    EXPECT_EQ(ktOS::deleteFile(path("dir").c_str()).code(), 1);
    EXPECT_TRUE(pathExists(path("dir")));
}

// Deleting a file needs write permission on its folder, not on the file. Mode 0500 still lets the
// file be found, so the failure is EACCES and not ENOENT, and the last check can still see the
// file.
TEST_F(ktOSFileUtilitiesTest, DeletingInAReadOnlyFolderFails) {
    if (runningAsRoot())
        GTEST_SKIP() << "permission checks do not apply to root";
    ASSERT_EQ(::mkdir(path("ro").c_str(), 0700), 0);
    writeFile(path("ro/f"), "x");
    ASSERT_EQ(::chmod(path("ro").c_str(), 0500), 0);
    Error denied = ktOS::deleteFile(path("ro/f").c_str());
    EXPECT_EQ(denied.code(), 1);
    EXPECT_EQ(utf8(*denied.message()), utf8(ktOS::systemErrorText(EACCES)));
    EXPECT_TRUE(pathExists(path("ro/f")));
}

TEST_F(ktOSFileUtilitiesTest, CopyPathAndReadFileGoThroughTheFileFacade) {
    writeFile(path("ten"), "0123456789");
    EXPECT_TRUE(ktOS::copyPath(path("ten").c_str(), path("copy").c_str()));
    EXPECT_EQ(readFile(path("copy")), "0123456789");
    EXPECT_FALSE(ktOS::copyPath(path("none").c_str(), path("x").c_str()));

    char buffer[32] = {};
    EXPECT_EQ(ktOS::readFile(wpath("ten"), buffer, 10), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    // All or nothing: 20 bytes asked of a ten-byte file give -1, where File::read() would deliver
    // the ten and report the end. A caller that does not know the size has to find it out first.
    EXPECT_EQ(ktOS::readFile(wpath("ten"), buffer, 20), -1);
    EXPECT_EQ(ktOS::readFile(wpath("ten"), buffer, 0), 0);
    // A request for zero bytes gives 0 even for a missing file, so that result says nothing about
    // whether the file exists.
    EXPECT_EQ(ktOS::readFile(wpath("none"), buffer, 0), 0);
    // A null buffer with a positive length, and a negative length, are both answered with -1.
    EXPECT_EQ(ktOS::readFile(wpath("ten"), nullptr, 4), -1);
    EXPECT_EQ(ktOS::readFile(wpath("ten"), buffer, -1), -1);
    EXPECT_EQ(ktOS::readFile(path("none").c_str(), buffer, 4), -1);
}

// A name is made of a three-letter prefix, one to four uppercase hex digits, the process id and
// the extension, for example RUT1A2B4321.tif for process 4321. The digits vary in number and run
// straight into the process id, so the patterns allow one to four of them.
TEST_F(ktOSTempNameTest, TemporaryNamesFollowThePatternAndAreCreatedPrivately) {
    const std::string pid = std::to_string(::getpid());
    const std::regex tif(folder + "/RUT[0-9A-F]{1,4}" + pid + "\\.tif");
    const std::regex bare(folder + "/KLV[0-9A-F]{1,4}" + pid);

    std::vector<std::string> made;
    for (int i = 0; i < 50; ++i) {
        Filename name = ktOS::makeTempFilename(IString(u"tif"));
        const std::string text = utf8(name.string());
        EXPECT_TRUE(std::regex_match(text, tif)) << text;
        // Each name is a new file that nobody else can have: it exists, is
        // empty, is ours alone, and no earlier call returned it.
        struct stat st;
        // lstat() looks at the name itself; with stat() a symbolic link to an empty file would
        // pass as a regular one.
        ASSERT_EQ(::lstat(text.c_str(), &st), 0) << text;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(std::find(made.begin(), made.end(), text), made.end());
        made.push_back(text);
    }

    // With an empty extension the name ends after the process id, without a trailing dot.
    Filename klv = ktOS::makeTempFilename(IString(), u"KLV");
    EXPECT_TRUE(std::regex_match(utf8(klv.string()), bare)) << utf8(klv.string());

    // The folder did not exist when the test began; making the first name created it, open to its
    // owner only.
    struct stat st;
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(utf8(ktOS::tempDirectory().string()), folder);

    // The A form returns C text that the caller owns and has to release with std::free(). The
    // prefix is cut to three letters, so "abcdef" gives "abc".
    char* copy = ktOS::makeTempFilenameA(IString(u"x"), u"abcdef");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(std::regex_match(copy, std::regex(folder + "/abc[0-9A-F]{1,4}" + pid + "\\.x")))
        << copy;
    std::free(copy);
}

// Callers have to check for an empty Filename, or for null from the W forms. If the failed folder
// were treated as an empty path, joining a name to it would give "/name", a file in the root
// directory.
TEST_F(ktOSTempNameTest, ANameThatCannotBeMadeIsAnEmptyFilenameNotOneInTheRoot) {
    // A foreign folder under our folder's name (here: a file) is refused.
    writeFile(folder, "not a folder");
    EXPECT_TRUE(ktOS::tempDirectory().isEmpty());
    EXPECT_TRUE(ktOS::makeTempFilename(IString(u"tif")).isEmpty());
    EXPECT_EQ(ktOS::makeTempFilenameW(IString(u"tif")), nullptr);
    EXPECT_EQ(ktOS::tempDirectoryW(), nullptr);

    ::unlink(folder.c_str());
    // The link leads to a directory that belongs to the same user, and it is still refused: what
    // stands under the folder's name must be a real directory, not a link to one. The file placed
    // there before has to go first, as symlink() does not replace an existing name.
    ASSERT_EQ(::symlink(dir.c_str(), folder.c_str()), 0);
    EXPECT_TRUE(ktOS::tempDirectory().isEmpty());
}

// Uses the same digits and process id as the other temporary names, but with the prefix "rec" and
// in the folder passed in, not the private one. This file too exists when the call returns.
TEST_F(ktOSTempNameTest, RecoverNamesGoIntoTheGivenFolder) {
    Filename name = ktOS::makeRecoverFilename(Filename(text(dir)), IString(u"tiff"));
    const std::string pid = std::to_string(::getpid());
    EXPECT_TRUE(std::regex_match(utf8(name.string()),
                                 std::regex(dir + "/rec[0-9A-F]{1,4}" + pid + "\\.tiff")))
        << utf8(name.string());
    EXPECT_TRUE(pathExists(utf8(name.string())));
}

TEST_F(ktOSTempNameTest, CleanUpDeletesOnlyOurOwnOldFiles) {
    // This call also creates the folder, which the files written below need.
    ASSERT_FALSE(ktOS::tempDirectory().isEmpty());
    // Each name fails at most one condition for deletion. The first two have a known prefix with
    // hex digits and are made old; newOurs has the form but stays new; foreign and oldOther are
    // old but have other names. The directory RUT1ABC made below is old and has the form, but is
    // not a file.
    const std::string oldOurs = folder + "/RUT1A2B4321.tif";
    const std::string oldBridge = folder + "/KLVFFFF99.tmp";
    const std::string newOurs = folder + "/RUT77" + std::to_string(::getpid());
    const std::string foreign = folder + "/jam1234out5";
    const std::string oldOther = folder + "/notes.txt";
    for (const std::string& p : {oldOurs, oldBridge, newOurs, foreign, oldOther})
        writeFile(p, "x");
    ASSERT_EQ(::mkdir((folder + "/RUT1ABC").c_str(), 0700), 0);
    // newOurs is left out on purpose, so its age alone has to protect it.
    for (const std::string& p : {oldOurs, oldBridge, foreign, oldOther, folder + "/RUT1ABC"})
        makeOld(p);

    // A shared folder's files are never looked at.
    writeFile(dir + "/RUT1234.tmp", "shared");
    // This file is old and has the right form too, but it lies in TMPDIR itself, one level above
    // the private folder, so only its place keeps it.
    makeOld(dir + "/RUT1234.tmp");

    // The result is the number of files deleted: oldOurs and oldBridge.
    EXPECT_EQ(ktOS::cleanTempFiles(), 2);
    EXPECT_FALSE(pathExists(oldOurs));
    EXPECT_FALSE(pathExists(oldBridge));
    EXPECT_TRUE(pathExists(newOurs));
    EXPECT_TRUE(pathExists(foreign));
    EXPECT_TRUE(pathExists(oldOther));
    EXPECT_TRUE(pathExists(folder + "/RUT1ABC"));
    EXPECT_TRUE(pathExists(dir + "/RUT1234.tmp"));
}

TEST_F(ktOSFileUtilitiesTest, EightBitPathsAreUtf8) {
    // "café" and "日本" as the system writes them: UTF-8 bytes.
    ASSERT_EQ(::mkdir(path("d\xc3\xa9j\xc3\xa0").c_str(), 0700), 0);
    // The names are spelled as bytes so that the test does not depend on the encoding of the
    // source. A hex escape takes in every hex digit that follows it, so a letter from a to f
    // directly after one would change the byte; here a slash, a space, a dot or another escape
    // follows.
    const std::string file = path("d\xc3\xa9j\xc3\xa0/caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt");
    writeFile(file, "0123456789");
    EXPECT_TRUE(ktOS::exists(file.c_str()));
    EXPECT_TRUE(ktOS::isWritable(file.c_str()));
    // Exactly the four bytes asked for are read from a longer file, which is a success. No
    // terminator is added, so the buffer must not be used as C text.
    char buffer[4];
    EXPECT_EQ(ktOS::readFile(file.c_str(), buffer, 4), 4);
    EXPECT_EQ(utf8(Filename(file.c_str(), u'/').string()), file);
    // The same name decoded one unit per byte names another file.
    EXPECT_FALSE(ktOS::exists(Filename(IString(file.c_str(), ktString::Locale))));

    // The same buffer serves both calls below. They take its size and return false on failure, so
    // the result is asserted before the text is used.
    char part[256];
    ASSERT_TRUE(ktOS::pathFileName(file.c_str(), part, sizeof part));
    EXPECT_STREQ(part, "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt");
    ASSERT_TRUE(ktOS::joinPath(path("d\xc3\xa9j\xc3\xa0").c_str(), "x\xc3\xa9", part, sizeof part));
    EXPECT_EQ(std::string(part), path("d\xc3\xa9j\xc3\xa0/x\xc3\xa9"));
    ASSERT_TRUE(ktOS::copyPath(file.c_str(), path("d\xc3\xa9j\xc3\xa0/copie").c_str()));
    EXPECT_EQ(readFile(path("d\xc3\xa9j\xc3\xa0/copie")), "0123456789");

}

TEST_F(ktOSTempNameTest, EightBitTemporaryPathsAreUtf8) {
    const std::string accented = dir + "/t\xc3\xa9mp";
    ASSERT_EQ(::mkdir(accented.c_str(), 0700), 0);
    // Placed over the TMPDIR the fixture has set. It goes out of scope at the end of the test,
    // before TearDown() runs, so the two settings are undone in reverse order.
    ScopedEnv inner("TMPDIR", accented.c_str());
    char* folderText = ktOS::tempDirectoryA();
    ASSERT_NE(folderText, nullptr);
    EXPECT_EQ(std::string(folderText), accented + "/quillmere-" + std::to_string(::geteuid()));
    std::free(folderText);
    char* name = ktOS::makeTempFilenameA(IString(u"x"), u"KLV");
    ASSERT_NE(name, nullptr);
    struct stat st;
    // Passing the returned bytes straight to the system shows that they name the file that was
    // created, not just that they look right.
    EXPECT_EQ(::lstat(name, &st), 0) << name;
    std::free(name);
}
