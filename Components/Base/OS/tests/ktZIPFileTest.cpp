/*
 * Tests ktZIPFile by packing archives and unpacking them into scratch folders. Archives come from
 * the class itself, through open, create, addFile and close, or from minizip directly when a test
 * needs exact entry names, sizes or flags. Unpacking goes through the fixture's helper, or
 * straight to extractAll where limits are passed; the tests then compare returned flags and folder
 * contents.
 */
#include "Components/Base/OS/ktZIPFile.h"

#include "Components/Base/OS/tests/ktOSTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <zip.h>

using ktOSTest::pathExists;
using ktOSTest::readFile;
using ktOSTest::text;
using ktOSTest::writeFile;

namespace {

/// One entry of an archive made directly with minizip, so that tests can
/// make entries that our writer never makes.
struct RawEntry {
    std::string name;
    std::string data;
    // The low byte is the ZIP version times ten (20 means 2.0), the high byte the host system that
    // gives the external attributes their meaning.
    unsigned long versionMadeBy = 20;
    unsigned long externalAttributes = 0;
    // Bit 0 set declares the entry encrypted.
    unsigned long flags = 0;
};

// Returns nothing because the ASSERT macros need a void function; a failure ends this helper but
// not the test that called it.
void writeRawArchive(const std::string& path, const std::vector<RawEntry>& entries) {
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(archive, nullptr);
    for (const RawEntry& entry : entries) {
        zip_fileinfo info{};
        info.external_fa = entry.externalAttributes;
        // Negative window bits make raw deflate data, as ZIP entries hold it. The password is
        // null, so an entry flagged as encrypted is still written in plain bytes and just its
        // header claims otherwise.
        ASSERT_EQ(zipOpenNewFileInZip4_64(archive, entry.name.c_str(), &info, nullptr, 0, nullptr,
                                          0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0,
                                          -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                          entry.versionMadeBy, entry.flags, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(archive, entry.data.data(),
                                      static_cast<unsigned>(entry.data.size())),
                  ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(archive), ZIP_OK);
    }
    ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
}

// A missing or unreadable folder gives the same empty set as an empty one, so a test expecting no
// names must know that the folder exists.
std::set<std::string> listFolder(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        ::closedir(dir);
    }
    return names;
}

// The same count and seed give the same bytes, so a failure repeats. Unsigned arithmetic wraps
// without undefined behaviour.
std::string sampleBytes(size_t count, unsigned seed) {
    std::string bytes(count, '\0');
    unsigned state = seed;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23 of the state, since the low bits of such a generator repeat after
        // short periods.
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

class ktZIPFileTest : public ktOSTest::ScratchDir {
protected:
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Expects the folder to be new: mkdir on an existing one fails the test. EXPECT is used since
    // ASSERT cannot return from a function with a result.
    std::string makeFolder(const std::string& name) const {
        const std::string made = path(name);
        EXPECT_EQ(::mkdir(made.c_str(), 0700), 0);
        return made;
    }
    // Gives false both when the archive cannot be opened and when unpacking fails, so its callers
    // do not tell these apart.
    bool extract(const std::string& archive, const std::string& folder) const {
        std::unique_ptr<ktZIPFile> zip(ktZIPFile::open(text(archive)));
        return zip && zip->extractAll(text(folder));
    }
};

} // namespace

TEST_F(ktZIPFileTest, RoundTripStoresBareNamesAndBytes) {
    const std::string source = makeFolder("source");
    ASSERT_EQ(::mkdir((source + "/sub").c_str(), 0700), 0);
    const std::string big = sampleBytes(200000, 7);
    writeFile(source + "/recording.xml", "<recording/>");
    writeFile(source + "/sub/00000001.tif", big);
    writeFile(source + "/empty", "");

    std::unique_ptr<ktZIPFile> zip(ktZIPFile::open(text(path("out.zip"))));
    ASSERT_TRUE(zip);
    ASSERT_TRUE(zip->create());
    // A second create while the archive is being written is refused and must not disturb the one
    // under way.
    EXPECT_FALSE(zip->create());
    EXPECT_TRUE(zip->addFile(text(source + "/recording.xml")));
    EXPECT_TRUE(zip->addFile(text(source + "/sub/00000001.tif")));
    EXPECT_TRUE(zip->addFile(text(source + "/empty")));
    // Close finishes the archive, so it must come before the unpacking below; a second close has
    // nothing to finish and fails.
    EXPECT_TRUE(zip->close());
    EXPECT_FALSE(zip->close());

    const std::string target = makeFolder("target");
    ASSERT_TRUE(extract(path("out.zip"), target));
    EXPECT_EQ(listFolder(target),
              (std::set<std::string>{"recording.xml", "00000001.tif", "empty"}));
    EXPECT_EQ(readFile(target + "/00000001.tif"), big);
    EXPECT_EQ(readFile(target + "/recording.xml"), "<recording/>");
    EXPECT_EQ(readFile(target + "/empty"), "");
}

TEST_F(ktZIPFileTest, AddFileRefusals) {
    const std::string source = makeFolder("source");
    writeFile(source + "/a.txt", "a");
    ::mkdir((source + "/other").c_str(), 0700);
    writeFile(source + "/other/a.txt", "second a");

    std::unique_ptr<ktZIPFile> zip(ktZIPFile::open(text(path("out.zip"))));
    EXPECT_FALSE(zip->addFile(text(source + "/a.txt"))) << "nothing is being written";
    ASSERT_TRUE(zip->create());
    EXPECT_FALSE(zip->addFile(text(source + "/missing")));
    EXPECT_FALSE(zip->addFile(text(source + "/other")));
    EXPECT_TRUE(zip->addFile(text(source + "/a.txt")));
    EXPECT_FALSE(zip->addFile(text(source + "/other/a.txt"))) << "same bare name twice";
    EXPECT_TRUE(zip->close());

    const std::string target = makeFolder("target");
    ASSERT_TRUE(extract(path("out.zip"), target));
    // The first a.txt must survive the refused second one; the content tells the two apart.
    EXPECT_EQ(readFile(target + "/a.txt"), "a");
}

TEST_F(ktZIPFileTest, CreateFailsWhereNoFileCanBeMade) {
    std::unique_ptr<ktZIPFile> zip(ktZIPFile::open(text(path("no/such/folder/out.zip"))));
    EXPECT_FALSE(zip->create());
    EXPECT_FALSE(zip->close());
}

TEST_F(ktZIPFileTest, ExtractsFoldersOfEntries) {
    // Folder a has its own entry, but a/b has none, so unpacking must make it from the path of
    // c.txt.
    writeRawArchive(path("nested.zip"), {{"a/", ""}, {"a/b/c.txt", "deep"}, {"top", "t"}});
    const std::string target = makeFolder("target");
    ASSERT_TRUE(extract(path("nested.zip"), target));
    EXPECT_EQ(readFile(target + "/a/b/c.txt"), "deep");
    EXPECT_EQ(readFile(target + "/top"), "t");
}

TEST_F(ktZIPFileTest, RefusedEntriesWriteNothingOutside) {
    // Host system 3 (Unix) in the high byte, so that the upper 16 bits of the attributes count as
    // a file mode.
    constexpr unsigned long kUnix = 3u << 8 | 20;
    struct Case {
        const char* what;
        std::vector<RawEntry> entries;
    };
    const std::vector<Case> cases = {
        {"parent folder", {{"../evil", "x"}}},
        {"parent inside", {{"a/../../evil", "x"}}},
        {"absolute", {{"/tmp/evil-absolute-entry", "x"}}},
        {"empty component", {{"a//evil", "x"}}},
        {"dot component", {{"./evil", "x"}}},
        {"not UTF-8", {{"bad\xff\xfename", "x"}}},
        {"symbolic link",
         {{"link", "..", kUnix, static_cast<unsigned long>(S_IFLNK | 0777) << 16}}},
        {"encrypted", {{"secret", "x", 20, 0, 1}}},
        {"same name twice", {{"twice", "1"}, {"twice", "2"}}},
        {"file as folder", {{"f", "file"}, {"f/evil", "x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The index gives each case its own box. With target one level inside, ../evil and
        // a/../../evil would both land in the box, where its listing shows them.
        const std::string box = makeFolder(std::string("box_") + std::to_string(&c - &cases[0]));
        const std::string target = box + "/target";
        ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
        writeRawArchive(box + "/in.zip", c.entries);
        EXPECT_FALSE(extract(box + "/in.zip", target));
        EXPECT_EQ(listFolder(box), (std::set<std::string>{"in.zip", "target"}));
        EXPECT_FALSE(pathExists(dir + "/evil"));
        EXPECT_FALSE(pathExists("/tmp/evil-absolute-entry"));
    }
}

TEST_F(ktZIPFileTest, NeverWritesThroughALinkInTheFolder) {
    const std::string outside = makeFolder("outside");
    const std::string target = makeFolder("target");
    ASSERT_EQ(::symlink(outside.c_str(), (target + "/link").c_str()), 0);
    // This link dangles: opening it for writing would create outside/file, which the final check
    // would find.
    ASSERT_EQ(::symlink((outside + "/file").c_str(), (target + "/file").c_str()), 0);

    writeRawArchive(path("through.zip"), {{"link/evil", "x"}});
    EXPECT_FALSE(extract(path("through.zip"), target));
    writeRawArchive(path("onto.zip"), {{"file", "x"}});
    EXPECT_FALSE(extract(path("onto.zip"), target));
    EXPECT_TRUE(listFolder(outside).empty());
}

// Limits are held against the sizes the archive declares before anything
// is unpacked: an archive past any of them writes nothing at all.
TEST_F(ktZIPFileTest, ArchivesPastTheLimitsUnpackNothing) {
    const std::string big = sampleBytes(200, 3);
    writeRawArchive(path("three.zip"), {{"a", big}, {"b", big}, {"c", "small"}});
    struct Case {
        const char* what;
        ktZIPFile::Limits limits;
        bool unpacks;
    };
    // Limits are entry count, bytes per entry and total bytes: 200 + 200 + 5 gives 405, and each
    // refusing case is short by one in one field.
    const Case cases[] = {
        {"no limits", {}, true},
        {"exactly the limits", {3, 200, 405}, true},
        {"one entry too many", {2, 200, 405}, false},
        {"an entry one byte too large", {3, 199, 405}, false},
        {"the sum one byte too large", {3, 200, 404}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = path("target");
        // A fresh folder each round, so that the count below includes nothing from an earlier
        // case.
        std::filesystem::remove_all(target);
        makeFolder("target");
        std::unique_ptr<ktZIPFile> zip(ktZIPFile::open(text(path("three.zip"))));
        EXPECT_EQ(zip->extractAll(text(target), c.limits), c.unpacks);
        EXPECT_EQ(listFolder(target).size(), c.unpacks ? 3u : 0u);
    }
}

TEST_F(ktZIPFileTest, DamagedArchivesFail) {
    const std::string data = sampleBytes(3000, 3);
    writeRawArchive(path("good.zip"), {{"a.bin", data}, {"b.txt", "bee"}});
    const std::string bytes = readFile(path("good.zip"));

    // Every cut of the archive fails (the directory at its end is gone or
    // points past the end).
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        SCOPED_TRACE(cut);
        const std::string box = makeFolder("cut" + std::to_string(cut));
        writeFile(box + "/in.zip", bytes.substr(0, cut));
        ASSERT_EQ(::mkdir((box + "/t").c_str(), 0700), 0);
        EXPECT_FALSE(extract(box + "/in.zip", box + "/t"));
    }

    // A changed byte in the compressed data fails the checksum.
    std::string damaged = bytes;
    // The local header takes 30 bytes and the name a.bin 5, so offset 60 lies within the first
    // entry's data.
    damaged[60] = static_cast<char>(damaged[60] ^ 0x5a);
    writeFile(path("damaged.zip"), damaged);
    EXPECT_FALSE(extract(path("damaged.zip"), makeFolder("damaged")));

    EXPECT_FALSE(extract(path("missing.zip"), makeFolder("missing")));
    EXPECT_FALSE(extract(path("good.zip"), path("no-such-folder")));
}
