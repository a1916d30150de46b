/*
 * Runs ktOS::File, FileInfo and the local transport against real files and checks both the Error
 * code each call returns and what is then on disk. Most tests work in the directory that
 * ScratchDir provides: path() gives the narrow text for POSIX calls and for the helpers that write
 * or read files without going through File, while wpath() gives the same place in the form a File
 * is built from. Preparing and checking through that second route keeps a test from relying on the
 * class it tests. ASSERT guards steps that later lines depend on, EXPECT the findings that stand
 * alone. Tests that need refused permissions skip themselves for root.
 */
#include "Components/Base/OS/ktOSFile.h"

#include "Components/Base/OS/ktOSFileTransport.h"
#include "Components/Base/OS/ktOSLocalFileTransportPrivate.h"
#include "Components/Base/OS/tests/ktOSTestSupport.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <algorithm>
#include <fcntl.h>
#include <pwd.h>
#include <vector>

using ktOS::File;
using ktOS::FileInfo;
using ktString::IString;
using ktUtil::Error;
using namespace ktOSTest;
using PlatformTestSupport::ScopedEnv;

namespace {

class ktOSFileTest : public ScratchDir {};

// The system returns directory entries in no fixed order, so listings are sorted before they are
// compared. Byte order puts "." before ".." and both before names that start with a letter.
std::vector<std::string> sorted(const ktIStringArray& names) {
    std::vector<std::string> out;
    for (const IString& name : names)
        out.push_back(utf8(name));
    std::sort(out.begin(), out.end());
    return out;
}

// Keeps the permission, setuid, setgid and sticky bits and drops the file type. A failed stat
// gives 0; the callers here expect non-zero modes, so a missing file fails their check instead of
// passing unnoticed.
mode_t modeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

// Pins number and text together, so inserting a status in the middle of the list, which would
// shift the later numbers, fails here.
TEST(ktOSMakeError, GivesEveryStatusItsText) {
    const std::pair<int32_t, const char*> cases[] = {
        {1, "Not Implemented"},
        {2, "File Exists"},
        {3, "End Of File"},
        {4, "An I/O problem has occurred"},
        {5, "No write permission"},
        {6, "No read permission"},
        {7, "No Overwrite permission"},
        {8, "File is not open"},
        {9, "File is open"},
        {10, "Resource is not a directory"},
        {11, "Resource is not a file"},
        {12, "The path is too long"},
        {13, "The directory is not empty"},
        {14, "ErrSyscall"},
        {15, "The URL is invalid"},
        {16, "Permission Denied"},
        {17, "Authentication Failed"},
        {18, "File does not exist"},
        {19, "Cannot become the parent of a root directory"},
    };
    for (const auto& [code, message] : cases) {
        // Adds the code to a failure's output; without it a failing row in the loop could not be
        // told from the others.
        SCOPED_TRACE(code);
        Error error = ktOS::makeError(code);
        EXPECT_EQ(error.code(), code);
        EXPECT_STREQ(error.messageAsChar(), message);
    }
    // Success carries a null message pointer, not an empty text, so code that prints a message has
    // to test for an error first.
    Error success = ktOS::makeError(0);
    EXPECT_FALSE(success.isError());
    EXPECT_EQ(success.message(), nullptr);
}

// The rows show how the bits combine. Adding 1 to 4 turns "rb" into "rt"; adding 2 to 4, or 32 to
// 8, changes nothing; 4 + 8 = 12 gives "rwb"; and 16 overrides both, since 4 + 8 + 16 = 28 gives
// the same "a+b" as 16 alone.
TEST(ktOSOpenMode, TurnsModeBitsIntoStreamModes) {
    const std::pair<int, const char*> cases[] = {
        {4, "rb"}, {8, "wb"},  {16, "a+b"}, {5, "rt"},
        {6, "rb"}, {40, "wb"}, {12, "rwb"}, {28, "a+b"},
    };
    for (const auto& [mode, text] : cases) {
        SCOPED_TRACE(mode);
        EXPECT_STREQ(ktOS::openModeText(mode).asChar(), text);
    }
}

TEST_F(ktOSFileTest, ReadingUpToTheEndReportsEndOfFile) {
    writeFile(path("ten"), "0123456789");
    File file(wpath("ten"));
    ASSERT_FALSE(file.open(ktOS::OpenRead).isError());
    char buffer[32];
    // No read below can deliver 99 bytes, so the checks on count pass only if read() really stores
    // its result there.
    std::size_t count = 99;
    // Ten bytes are asked of a ten-byte file. The request is met in full, so this is a success
    // even though nothing is left; only the next read reports the end.
    EXPECT_FALSE(file.read(buffer, 10, &count).isError());
    EXPECT_EQ(count, 10u);
    Error end = file.read(buffer, 10, &count);
    EXPECT_EQ(end.code(), ktOS::FileEndOfFile);
    EXPECT_STREQ(end.messageAsChar(), "End Of File");
    EXPECT_EQ(count, 0u);
    // Closing and reopening the same File puts the next read back at the first byte. Opening again
    // without the close would be refused with FileIsOpen.
    ASSERT_FALSE(file.close().isError());

    // A request beyond the end delivers the bytes and still reports the end.
    ASSERT_FALSE(file.open(ktOS::OpenRead).isError());
    EXPECT_EQ(file.read(buffer, 20, &count).code(), ktOS::FileEndOfFile);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
}

// Opening for writing would create a missing file, so the second case needs a missing parent
// directory to fail. Both cases give the same code.
TEST_F(ktOSFileTest, OpeningAMissingFileSaysItDoesNotExist) {
    File missing(wpath("missing"));
    Error read = missing.open(ktOS::OpenRead);
    EXPECT_EQ(read.code(), ktOS::FileDoesNotExist);
    EXPECT_STREQ(read.messageAsChar(), "File does not exist");

    File inMissingDir(wpath("no/such/dir/file"));
    EXPECT_EQ(inMissingDir.open(ktOS::OpenWrite).code(), ktOS::FileDoesNotExist);
}

// The open state belongs to the File object: close() needs it open, while open(), remove() and
// copyTo() need it closed. The copy target is never opened, so that refusal can only come from the
// state of the source.
TEST_F(ktOSFileTest, RefusesOperationsThatDoNotFitTheOpenState) {
    File file(wpath("f"));
    EXPECT_EQ(file.close().code(), ktOS::FileNotOpen);
    ASSERT_FALSE(file.open(ktOS::OpenWrite).isError());
    EXPECT_EQ(file.open(ktOS::OpenRead).code(), ktOS::FileIsOpen);
    EXPECT_EQ(file.remove(0).code(), ktOS::FileIsOpen);
    File other(wpath("g"));
    EXPECT_EQ(file.copyTo(other).code(), ktOS::FileIsOpen);
    EXPECT_FALSE(file.close().isError());
}

// Linux's /dev/full can be opened but fails every write with "no space left". Ten bytes fit into
// the stream's buffer, so write() still succeeds and the loss first shows when close() flushes. A
// caller that ignores the result of close() would miss it.
TEST_F(ktOSFileTest, AFailedFlushOnCloseIsAnError) {
    File full(text("/dev/full"));
    if (full.open(ktOS::OpenWrite).isError())
        GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(full.write("0123456789", 10, nullptr).isError()); // buffered
    EXPECT_EQ(full.close().code(), ktOS::FileIOError);
}

TEST_F(ktOSFileTest, WritesAndAppends) {
    File file(wpath("log"));
    ASSERT_FALSE(file.open(ktOS::OpenWrite).isError());
    std::size_t count = 0;
    EXPECT_FALSE(file.write("abc", 3, &count).isError());
    EXPECT_EQ(count, 3u);
    ASSERT_FALSE(file.close().isError());
    ASSERT_FALSE(file.open(ktOS::OpenAppend).isError());
    // The byte count is optional; a null pointer is accepted in its place.
    EXPECT_FALSE(file.write("def", 3, nullptr).isError());
    ASSERT_FALSE(file.close().isError());
    EXPECT_EQ(readFile(path("log")), "abcdef");

    // Reading or writing through a File that was never opened gives FileIOError, not the
    // FileNotOpen that close() returns in the same state.
    File closed(wpath("log"));
    EXPECT_EQ(closed.write("x", 1, &count).code(), ktOS::FileIOError);
    EXPECT_EQ(closed.read(&count, 1, nullptr).code(), ktOS::FileIOError);
}

// The second argument of list() chooses between bare names (false) and names with the directory's
// path in front (true). Both forms include "." and "..", so callers that walk a tree have to skip
// those two.
TEST_F(ktOSFileTest, ListsEntriesWithDotsAndRefusesFiles) {
    ASSERT_EQ(::mkdir(path("empty").c_str(), 0700), 0);
    File empty(wpath("empty"));
    ktIStringArray names;
    ASSERT_FALSE(empty.list(names, false).isError());
    EXPECT_EQ(sorted(names), (std::vector<std::string>{".", ".."}));

    writeFile(path("empty/a"), "");
    // The array still holds the two names from the first listing. Exactly three are expected now,
    // so list() has to replace the old contents and not add to them.
    ASSERT_FALSE(empty.list(names, true).isError());
    EXPECT_EQ(sorted(names),
              (std::vector<std::string>{path("empty/."), path("empty/.."), path("empty/a")}));

    File plain(wpath("empty/a"));
    Error notDir = plain.list(names, false);
    EXPECT_EQ(notDir.code(), ktOS::FileNotADirectory);
    EXPECT_STREQ(notDir.messageAsChar(), "Resource is not a directory");
}

// 4097 characters is one more than the 4096 of Linux's PATH_MAX. The transport is called directly,
// without a File in front of it.
TEST_F(ktOSFileTest, ListingAnOverlongPathIsRefused) {
    // The transport checks the length before it asks the system.
    ktOS::LocalFileTransport transport(IString(4097, u'a'));
    ktIStringArray names;
    EXPECT_EQ(transport.list(names, false).code(), ktOS::FilePathTooLong);
}

// The flag decides how far a removal goes: RemovePlain refuses a directory that still has entries,
// while 0 deletes the whole tree below it. Passing 0 is therefore the destructive choice, not a
// neutral default.
TEST_F(ktOSFileTest, RemovesTreesButNotANonEmptyDirectoryAlone) {
    ASSERT_EQ(::mkdir(path("tree").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(path("tree/sub").c_str(), 0700), 0);
    writeFile(path("tree/sub/leaf"), "x");
    writeFile(path("tree/top"), "y");

    File tree(wpath("tree"));
    Error plain = tree.remove(ktOS::RemovePlain);
    EXPECT_EQ(plain.code(), ktOS::FileDirectoryNotEmpty);
    EXPECT_STREQ(plain.messageAsChar(), "The directory is not empty");
    EXPECT_TRUE(pathExists(path("tree/top")));

    EXPECT_FALSE(tree.remove(0).isError());
    EXPECT_FALSE(pathExists(path("tree")));
}

// The link inside the tree points to a directory outside it. A removal that followed links would
// delete keep/precious, so that file's survival is the real check here.
TEST_F(ktOSFileTest, RemovingATreeRemovesLinksWithoutFollowingThem) {
    ASSERT_EQ(::mkdir(path("keep").c_str(), 0700), 0);
    writeFile(path("keep/precious"), "data");
    ASSERT_EQ(::mkdir(path("tree").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(path("keep").c_str(), path("tree/link").c_str()), 0);

    File tree(wpath("tree"));
    EXPECT_FALSE(tree.remove(0).isError());
    EXPECT_FALSE(pathExists(path("tree")));
    EXPECT_EQ(readFile(path("keep/precious")), "data");

    // A link to a directory named directly is removed as a link too.
    ASSERT_EQ(::symlink(path("keep").c_str(), path("alias").c_str()), 0);
    // The flags are 0 again, so treating the link as the directory it points to would empty keep.
    File alias(wpath("alias"));
    EXPECT_FALSE(alias.remove(0).isError());
    EXPECT_FALSE(pathExists(path("alias")));
    EXPECT_TRUE(pathExists(path("keep/precious")));
}

// Only the owner's read and write bits of the copy are compared, because the group and other bits
// of a new file depend on the umask of whoever runs the test.
TEST_F(ktOSFileTest, CopiesFilesAndRefusesToCopyOntoItself) {
    writeFile(path("src"), std::string(10000, 'q'));
    File source(wpath("src"));
    File target(wpath("dst"));
    EXPECT_FALSE(source.copyTo(target).isError());
    EXPECT_EQ(readFile(path("dst")), std::string(10000, 'q'));
    // A new file gets the permissions of a newly created file, not those of
    // the private scratch file it was written to.
    EXPECT_EQ(modeOf(path("dst")) & 0600, 0600u);

    // A second File object with the same path: the refusal has to come from comparing the files,
    // since comparing the objects would find two different ones.
    File self(wpath("src"));
    Error same = source.copyTo(self);
    EXPECT_EQ(same.code(), ktOS::FileNoOverwrite);
    EXPECT_STREQ(same.messageAsChar(), "No Overwrite permission");
}

// If the target were opened for writing before the source is known to be readable, the first copy
// would leave it empty.
TEST_F(ktOSFileTest, AFailedCopyLeavesTheTargetAsItWas) {
    writeFile(path("target"), "keep me");
    // 0640 differs from the 0600 of a private scratch file and from the 0644 that a new file gets
    // under the common umask 022, so the later check can tell a kept mode from either of those.
    ASSERT_EQ(::chmod(path("target").c_str(), 0640), 0);
    File missing(wpath("missing"));
    File target(wpath("target"));
    EXPECT_EQ(missing.copyTo(target).code(), ktOS::FileDoesNotExist);
    EXPECT_EQ(readFile(path("target")), "keep me");

    // A successful copy replaces the bytes and keeps the target's mode; no
    // scratch file is left beside it.
    writeFile(path("source"), "new");
    File source(wpath("source"));
    EXPECT_FALSE(source.copyTo(target).isError());
    EXPECT_EQ(readFile(path("target")), "new");
    EXPECT_EQ(modeOf(path("target")), 0640u);
    // Comparing the complete listing catches a leftover file whatever its name is.
    File folder(text(dir));
    ktIStringArray names;
    ASSERT_FALSE(folder.list(names, false).isError());
    EXPECT_EQ(sorted(names), (std::vector<std::string>{".", "..", "source", "target"}));
}

// A bare name has no directory part, so the folder for the scratch file has to be taken as the
// current one. The test changes into the scratch directory to make such names usable.
TEST_F(ktOSFileTest, ACopyToABareNameIsMadeInTheCurrentDirectory) {
    writeFile(path("source"), "here");
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    // With no usable temporary folder, a scratch file made there would fail.
    Error result;
    {
        ScopedEnv tmpdir("TMPDIR", "/nonexistent/folder");
        File source(text("source"));
        File target(text("copy"));
        result = source.copyTo(target);
    }
    // The working directory belongs to the whole process, so it is restored before the result is
    // checked; otherwise later tests would start in this test's directory.
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_FALSE(result.isError()) << result.messageAsChar();
    EXPECT_EQ(readFile(path("copy")), "here");
}

// The same missing parent that makes open() return FileDoesNotExist gives FileIOError when it is
// met on the target side of a copy.
TEST_F(ktOSFileTest, ACopyWhoseTargetCannotBeCreatedFailsWithAnIOError) {
    writeFile(path("source"), "abc");
    File source(wpath("source"));
    File target(wpath("no/such/dir/target"));
    EXPECT_EQ(source.copyTo(target).code(), ktOS::FileIOError);
    EXPECT_EQ(readFile(path("source")), "abc");
}

// Mode 0 makes opening the source fail for an ordinary user, while root would read it anyway. The
// copy reports a general I/O error and must fail before it touches the target.
TEST_F(ktOSFileTest, AnUnreadableSourceLeavesTheTargetAlone) {
    if (runningAsRoot())
        GTEST_SKIP() << "permission checks do not apply to root";
    writeFile(path("secret"), "s");
    ASSERT_EQ(::chmod(path("secret").c_str(), 0), 0);
    writeFile(path("target"), "keep me");
    File source(wpath("secret"));
    File target(wpath("target"));
    EXPECT_EQ(source.copyTo(target).code(), ktOS::FileIOError);
    EXPECT_EQ(readFile(path("target")), "keep me");
}

// The contents of the source go directly into the existing directory: from/a becomes to/a, not
// to/from/a as "cp -r" would make it. Entries found only in the target stay, and the source is
// kept.
TEST_F(ktOSFileTest, CopyingADirectoryMergesIntoAnExistingOne) {
    ASSERT_EQ(::mkdir(path("from").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(path("from/sub").c_str(), 0700), 0);
    writeFile(path("from/a"), "A");
    writeFile(path("from/sub/b"), "B");
    ASSERT_EQ(::mkdir(path("to").c_str(), 0700), 0);
    writeFile(path("to/old"), "O");

    File from(wpath("from"));
    File to(wpath("to"));
    EXPECT_FALSE(from.copyTo(to).isError());
    EXPECT_EQ(readFile(path("to/a")), "A");
    EXPECT_EQ(readFile(path("to/sub/b")), "B");
    EXPECT_EQ(readFile(path("to/old")), "O");
    EXPECT_EQ(readFile(path("from/a")), "A");
}

TEST_F(ktOSFileTest, RenamesAndMoves) {
    writeFile(path("a"), "content");
    File a(wpath("a"));
    File b(wpath("b"));
    EXPECT_FALSE(a.renameTo(b).isError());
    EXPECT_FALSE(pathExists(path("a")));
    EXPECT_EQ(readFile(path("b")), "content");

    File gone(wpath("gone"));
    File c(wpath("c"));
    EXPECT_EQ(gone.renameTo(c).code(), ktOS::FileDoesNotExist);
}

TEST_F(ktOSFileTest, MakesMissingDirectoryLevels) {
    File deep(wpath("x/y/z"));
    EXPECT_FALSE(deep.makeDirectories().isError());
    // A new File is asked, so the answer cannot come from state held in deep.
    EXPECT_TRUE(File(wpath("x/y/z")).isDirectory());
    EXPECT_FALSE(deep.makeDirectories().isError()); // already there

    // makeDirectory() is stricter than makeDirectories(): it makes one level, so a missing parent
    // is an error, and a directory that already exists is an error too.
    File single(wpath("single"));
    EXPECT_FALSE(single.makeDirectory().isError());
    Error again = File(wpath("single")).makeDirectory();
    EXPECT_EQ(again.code(), ktOS::FileExists);
    EXPECT_EQ(File(wpath("missing/child")).makeDirectory().code(), ktOS::FileIOError);
}

// A missing file is not an error for stat(); the call succeeds with exists set to false. Callers
// have to look at that field and not only at the Error.
TEST_F(ktOSFileTest, StatReportsKindSizeAndAccess) {
    FileInfo info;
    File missing(wpath("missing"));
    EXPECT_FALSE(missing.stat(info).isError());
    EXPECT_FALSE(info.exists);
    // Here a parent in the path is a regular file, which the system reports differently from a
    // missing name (ENOTDIR, not ENOENT). Both have to count as "does not exist".
    File underFile(wpath("file/child"));
    writeFile(path("file"), "12345");
    EXPECT_FALSE(underFile.stat(info).isError());
    EXPECT_FALSE(info.exists);

    File file(wpath("file"));
    ASSERT_FALSE(file.stat(info).isError());
    EXPECT_TRUE(info.exists);
    EXPECT_TRUE(info.isFile);
    EXPECT_FALSE(info.isDirectory);
    EXPECT_EQ(info.size, 5);
    EXPECT_TRUE(info.readable);
    EXPECT_TRUE(info.writable);
    // One billion seconds after 1970 falls in 2001, so this only rules out a time that was left at
    // zero or badly converted.
    EXPECT_GT(info.modificationTime, 1000000000);
    EXPECT_EQ(info.lastModified(), info.modificationTime);
    EXPECT_GT(info.creationTime, 0);
    // The owner stays empty unless stat() is asked for it with its second argument.
    EXPECT_TRUE(info.owner.isEmpty());

    File folder(text(dir));
    ASSERT_FALSE(folder.stat(info).isError());
    EXPECT_TRUE(info.isDirectory);
}

// The size, 3221225479, is above the largest signed 32-bit value, 2147483647, and would come out
// as -1073741817 if it passed through one. The file is only a hole, so it takes almost no disk
// space.
TEST_F(ktOSFileTest, SizesOfLargeFilesAreNotTruncated) {
    const int fd = ::open(path("sparse").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    const off_t size = (off_t(3) << 30) + 7; // 3 GiB and a little, stored sparse
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    FileInfo info;
    ASSERT_FALSE(File(wpath("sparse")).stat(info).isError());
    EXPECT_EQ(info.size, static_cast<int64_t>(size));
}

// The flags describe what the current user may do, which is why root, who may write despite mode
// 0400, has to be left out.
TEST_F(ktOSFileTest, ReadOnlyFilesAreNotWritable) {
    if (runningAsRoot())
        GTEST_SKIP() << "permission checks do not apply to root";
    writeFile(path("ro"), "x");
    ASSERT_EQ(::chmod(path("ro").c_str(), 0400), 0);
    FileInfo info;
    ASSERT_FALSE(File(wpath("ro")).stat(info).isError());
    EXPECT_TRUE(info.readable);
    EXPECT_FALSE(info.writable);
}

TEST_F(ktOSFileTest, TheOwnerQueryNamesUserAndGroup) {
    writeFile(path("mine"), "x");
    FileInfo info;
    ASSERT_FALSE(File(wpath("mine")).stat(info, true).isError());
    // Looked up after stat() has finished, because getpwuid() may return static storage that
    // another lookup overwrites. The file was just created, so its owner is the effective user.
    struct passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    EXPECT_STREQ(info.owner.asChar(), me->pw_name);
    EXPECT_FALSE(info.group.isEmpty());

    // The transport reports this failure with -1, which lies outside the status table, and puts
    // the path into the text. It also replaces the user name left in info by the call above with
    // "Unknown".
    Error missing = File(wpath("missing")).transport()->queryOwner(info);
    EXPECT_EQ(missing.code(), -1);
    EXPECT_EQ(std::string(missing.messageAsChar()),
              "Failed to query Owner/Group of " + path("missing"));
    EXPECT_STREQ(info.owner.asChar(), "Unknown");
}

// Both calls change the path of the File they are called on, so the name made has to be read back
// from path(). For report.txt the new name keeps the folder and the first three letters, "rep",
// and ends in ".TMP".
TEST_F(ktOSFileTest, TemporaryFilesAndFoldersGetUniqueNamesBesideThePath) {
    File file(wpath("report.txt"));
    ASSERT_FALSE(file.openTemporary(ktOS::OpenWrite).isError());
    const std::string made = utf8(file.path());
    EXPECT_EQ(made.rfind(path("rep"), 0), 0u) << made;
    EXPECT_EQ(made.substr(made.size() - 4), ".TMP");
    EXPECT_EQ(modeOf(made), 0600u);
    EXPECT_FALSE(file.write("t", 1, nullptr).isError());
    EXPECT_FALSE(file.close().isError());
    EXPECT_EQ(readFile(made), "t");

    File folder(wpath("base"));
    ASSERT_FALSE(folder.makeTemporaryDirectory().isError());
    const std::string folderPath = utf8(folder.path());
    // Eleven more characters than the scratch directory: one slash and ten letters. The name
    // "base" is not used; only its folder is.
    ASSERT_EQ(folderPath.size(), dir.size() + 11);
    const std::string letters = folderPath.substr(dir.size() + 1);
    EXPECT_TRUE(std::all_of(letters.begin(), letters.end(), [](char c) {
        return c >= 'a' && c <= 'z';
    })) << letters;
    EXPECT_TRUE(File(folder.path()).isDirectory());
}

TEST(ktOSLongPathName, MakesRelativePathsAbsolute) {
    IString out;
    ASSERT_FALSE(ktOS::longPathName(IString(u"/abs/x"), out).isError());
    EXPECT_EQ(utf8(out), "/abs/x");
    // Nothing here creates rel, so "rel/.." has to be cancelled in the text alone before or after
    // the current directory is put in front.
    ASSERT_FALSE(ktOS::longPathName(IString(u"rel/../y"), out).isError());
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(utf8(out), std::string(cwd) + "/y");
}
