/*
 * Runs preset sets and single brushes through real files: export to a zip archive or XML, then
 * import into a library, with checks on groups, ids, texture copies and leftover files. The
 * fixture gives a test its own folder, points TMPDIR into it and publishes two texture folders, so
 * the code under test reads and writes where the test can look. The texture files hold short texts
 * that tell which folder a copy came from. Failing exports and imports are checked by listing
 * folders before and after.
 */
#include "Application/Presets/TpBrushPresetIO.h"
#include "Application/Presets/tests/PresetsTestSupport.h"
#include "Application/Shell/TpCustomBrushManager.h"
#include "Components/Base/OS/ktZIPFile.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include <zip.h>

using ktString::IString;
using namespace PresetsTest;
namespace fs = std::filesystem;

namespace {

// Texture folders of the test's own, published as the process's.
class SetTextureFolders : public TpCustomBrushManager {
public:
    // Both folders exist before the object is published, so whoever asks for them afterwards gets
    // real paths.
    explicit SetTextureFolders(const fs::path& base)
        : TpCustomBrushManager(IString()), installed(base / "installed"), user(base / "user") {
        fs::create_directories(installed);
        fs::create_directories(user);
        publish(this);
    }
    // Withdraws the published pointer, which would otherwise outlive the object.
    ~SetTextureFolders() override { publish(nullptr); }
    IString installedTextureFolder() override { return text(installed.c_str()); }
    IString customBrushFolder() override { return text(user.c_str()); }
    // The same folder as customBrushFolder, so tests look in one place for imported copies.
    IString userTextureFolder() override { return text(user.c_str()); }
    // Ignores the request, which keeps the folder fixed for the whole test.
    void setCustomBrushFolder(const IString&) override {}

    fs::path installed;
    fs::path user;
};

// Names of the direct entries of a folder, subfolders included. A missing folder gives an empty
// set instead of an exception.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    if (fs::is_directory(dir))
        for (const auto& entry : fs::directory_iterator(dir))
            names.insert(entry.path().filename().string());
    return names;
}

// A file that cannot be opened gives an empty string, so a match with non-empty text also proves
// that the file exists.
std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// An archive written with minizip directly, for entries our writer never
// makes.
void writeRawArchive(const fs::path& path,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
    // Creates the file anew, replacing an earlier one. The function returns void because gtest's
    // ASSERT macros need that; a failure leaves this function but not the calling test.
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, data] : entries) {
        zip_fileinfo info{};
        // The entry name is stored just as given, so names such as "../evil.tif" can be made here.
        ASSERT_EQ(zipOpenNewFileInZip64(archive, name.c_str(), &info, nullptr, 0, nullptr, 0,
                                        nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(archive, data.data(), static_cast<unsigned>(data.size())),
                  ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(archive), ZIP_OK);
    }
    // Closing writes the zip's central directory; without it the file would not be a readable
    // archive.
    ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
}

class TpBrushPresetSets : public PresetLibraryTest {
protected:
    void SetUp() override {
        PresetLibraryTest::SetUp();
        // The process id keeps test processes that run at the same time apart. What an earlier run
        // with the same id left behind is cleared first.
        dir = fs::path(testing::TempDir()) / ("presetsets_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "tmp");
        // The private temporary folder is made below TMPDIR: the test sees
        // every work folder an export or import leaves.
        const char* old = std::getenv("TMPDIR");
        // Copied into a string at once, since the setenv below may invalidate the pointer from
        // getenv. hadTmp tells an unset variable from an empty one, so TearDown can restore
        // either.
        oldTmp = old ? old : "";
        hadTmp = old != nullptr;
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        folders = std::make_unique<SetTextureFolders>(dir);
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file. No file is made for "gone.tif", the name tests use for a missing texture.
        std::ofstream(folders->installed / "Web.tif") << "installed web";
        std::ofstream(folders->user / "mine.tif") << "user texture";
    }
    void TearDown() override {
        // Withdraws the published folders before their files are removed below.
        folders.reset();
        if (hadTmp)
            ::setenv("TMPDIR", oldTmp.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        fs::remove_all(dir);
        PresetLibraryTest::TearDown();
    }

    // Everything left in the private temporary folder.
    std::set<std::string> temporaryLeftovers() const {
        // Files count at any depth. The second loop adds whatever lies directly inside a folder of
        // tmp, so an empty work folder tmp/a/b is reported as "b", while an empty tmp/a alone is
        // not reported.
        std::set<std::string> all;
        for (const auto& entry : fs::recursive_directory_iterator(dir / "tmp"))
            if (!entry.is_directory())
                all.insert(entry.path().string());
        for (const auto& entry : fs::directory_iterator(dir / "tmp"))
            for (const std::string& name : namesIn(entry.path()))
                all.insert(name);
        return all;
    }

    // A group of presets with the given textures ("" none).
    int32_t texturedGroup(TpBrushPresetLibrary& library, const char* name,
                          std::initializer_list<const char*> textures) {
        int32_t index = -1;
        library.addGroup(text(name), index, false);
        // Ids start from the group's index, 20001 for group 0 and 20101 for group 1, so groups of
        // fewer than 100 presets do not share ids.
        int32_t id = 20000 + 100 * index;
        for (const char* texture : textures) {
            TpBrushPreset* preset = makePreset(++id, 21);
            preset->parameters.customBrushName = text(texture);
            preset->parameters.customBrushType = text("shape");
            preset->defaultParameters = preset->parameters;
            // Makes the default set differ from the current one in its texture name, so a test can
            // tell which of the two an import used.
            preset->defaultParameters.customBrushName = text("stale.tif");
            EXPECT_TRUE(library.addLoadedPreset(index, preset, false));
        }
        return index;
    }

    // Unpacks into a folder named after the archive and lists its top level. The folder stays, so
    // a second archive with the same stem needs it removed first, or old entries would be listed
    // too.
    std::set<std::string> entriesOf(const fs::path& archive) {
        const fs::path out = dir / ("unpacked_" + archive.stem().string());
        fs::create_directories(out);
        std::unique_ptr<ktZIPFile> zip(ktZIPFile::open(text(archive.c_str())));
        EXPECT_TRUE(zip && zip->extractAll(text(out.c_str())));
        return namesIn(out);
    }

    IString at(const char* name) const { return text((dir / name).c_str()); }

    fs::path dir;
    std::string oldTmp;
    bool hadTmp = false;
    std::unique_ptr<SetTextureFolders> folders;
};

// Four groups of eight lower-case hex digits joined by hyphens, then ".tif", such as
// "0a1b2c3d-00000001-0000ffff-12345678.tif". regex_match needs the whole name to fit, so a path in
// front fails.
bool isNewTextureName(const IString& name) {
    static const std::regex shape("[0-9a-f]{8}-[0-9a-f]{8}-[0-9a-f]{8}-[0-9a-f]{8}\\.tif");
    return std::regex_match(std::string(name.asUTF8()), shape);
}

} // namespace

TEST_F(TpBrushPresetSets, ExportHoldsTheXmlAndEachTexture) {
    TpBrushPresetLibrary library;
    const int32_t textured =
        texturedGroup(library, "Mine", {"Web.tif", "", "mine.tif", "gone.tif"});
    const int32_t plain = texturedGroup(library, "Plain", {"", ""});

    ASSERT_TRUE(library.exportGroupTo(textured, at("Brushes.zip")));
    // The XML takes its name from the archive, not from the group "Mine". The empty texture adds
    // no entry, and the missing gone.tif is left out without failing the export.
    EXPECT_EQ(entriesOf(dir / "Brushes.zip"),
              (std::set<std::string>{"Brushes.xml", "Web.tif", "mine.tif"}));
    ASSERT_TRUE(library.exportGroupTo(plain, at("Plain.zip")));
    EXPECT_EQ(entriesOf(dir / "Plain.zip"), std::set<std::string>{"Plain.xml"});
    // There is no group 7: the export fails and must not leave an empty archive.
    EXPECT_FALSE(library.exportGroupTo(7, at("None.zip")));
    EXPECT_FALSE(fs::exists(dir / "None.zip"));
    EXPECT_TRUE(temporaryLeftovers().empty());
}

TEST_F(TpBrushPresetSets, ImportMakesNewGroupsPresetsAndTextureCopies) {
    TpBrushPresetLibrary library;
    const int32_t mine = texturedGroup(library, "Mine", {"Web.tif", "", "mine.tif"});
    ASSERT_TRUE(library.exportGroupTo(mine, at("Brushes.zip")));
    const std::vector<int32_t> oldIds = idsOf(library, mine);
    // Taken before the import, so that new files can be counted against it.
    const std::set<std::string> userBefore = namesIn(folders->user);

    ASSERT_TRUE(library.importGroups(at("Brushes.zip")));
    ASSERT_EQ(library.groupCount(), 2);
    // "Mine" is still in use in this library; the imported group gets a numbered name.
    EXPECT_EQ(utf8(library.groupName(1)), "Set 01");
    const std::vector<int32_t> newIds = idsOf(library, 1);
    ASSERT_EQ(newIds.size(), 3u);
    for (size_t i = 0; i < newIds.size(); ++i) {
        SCOPED_TRACE(i);
        // New ids lie above the old ones, so original and imported presets can live in one
        // library.
        EXPECT_GT(newIds[i], *std::max_element(oldIds.begin(), oldIds.end()));
        TpBrushPreset* preset = library.presetById(newIds[i]);
        ASSERT_NE(preset, nullptr);
        const IString& texture = preset->parameters.customBrushName;
        // The middle preset was exported without a texture and must come back without one.
        if (i == 1) {
            EXPECT_TRUE(texture.isEmpty());
        } else {
            EXPECT_TRUE(isNewTextureName(texture)) << texture.asUTF8();
            // Both copies land in the user folder, even the one whose original was installed. The
            // content shows which original was copied.
            EXPECT_EQ(contentOf(folders->user / texture.asUTF8()),
                      i == 0 ? "installed web" : "user texture");
        }
        // The default set is the current one, new texture name included.
        EXPECT_EQ(utf8(preset->defaultParameters.customBrushName), utf8(texture));
        EXPECT_EQ(preset->defaultParameters.cmdId, preset->parameters.cmdId);
    }
    // Three presets but two textures, hence two new files.
    EXPECT_EQ(namesIn(folders->user).size(), userBefore.size() + 2);
    EXPECT_TRUE(temporaryLeftovers().empty());

    // A second import takes the next free set name and copies again.
    ASSERT_TRUE(library.importGroups(at("Brushes.zip")));
    EXPECT_EQ(utf8(library.groupName(2)), "Set 02");
    // Two more files, four in total: the second import does not reuse the copies of the first.
    EXPECT_EQ(namesIn(folders->user).size(), userBefore.size() + 4);
}

TEST_F(TpBrushPresetSets, ArchivesByExtensionAndXmlByAnyOtherName) {
    TpBrushPresetLibrary library;
    const int32_t mine = texturedGroup(library, "Mine", {"Web.tif"});
    ASSERT_TRUE(library.exportGroup(mine, at("Brushes.zip")));
    TpBrushPresetIO writer(false);
    ASSERT_TRUE(writer.saveGroup(library, mine, at("set.txt")));
    // saveGroup wrote only XML, so the texture has to lie next to it. Its content differs from the
    // installed Web.tif, which shows that the import takes the neighbouring file.
    std::ofstream(dir / "Web.tif") << "beside the xml";

    struct Case {
        const char* file;
        bool imports;
        const char* texture; // content of the copied texture
    };
    // The archive under other names: its XML entry is then found by listing.
    for (const char* copy : {"Other.ZIP", "other.zIp"})
        fs::copy_file(dir / "Brushes.zip", dir / copy);
    // Holds the same archive bytes, but ".zipx" is not ".zip": the file is read as XML and the
    // import fails.
    fs::copy_file(dir / "Brushes.zip", dir / "archive.zipx");
    const Case cases[] = {{"Other.ZIP", true, "installed web"},
                          {"other.zIp", true, "installed web"},
                          {"set.txt", true, "beside the xml"},
                          {"archive.zipx", false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A new group goes to the end, so the count before the import is also the new group's
        // index.
        const int32_t before = library.groupCount();
        EXPECT_EQ(library.importGroups(at(c.file)), c.imports);
        EXPECT_EQ(library.groupCount(), before + (c.imports ? 1 : 0));
        if (c.imports) {
            const IString texture = library.parametersAt(before, 0).customBrushName;
            EXPECT_EQ(contentOf(folders->user / texture.asUTF8()), c.texture);
        }
    }
    EXPECT_TRUE(temporaryLeftovers().empty());
}

TEST_F(TpBrushPresetSets, ImportIntoAGroupFillsItUp) {
    TpBrushPresetLibrary library;
    std::vector<const char*> none(10, "");
    int32_t source = -1;
    library.addGroup(text("Ten"), source, false);
    for (int32_t i = 0; i < 10; ++i)
        ASSERT_TRUE(library.addLoadedPreset(source, makePreset(30000 + i), false));
    ASSERT_TRUE(library.exportGroup(source, at("Ten.zip")));
    int32_t three = -1;
    library.addGroup(text("Three"), three, false);
    for (int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(library.addLoadedPreset(three, makePreset(31000 + i), false));
    ASSERT_TRUE(library.exportGroup(three, at("Three.zip")));
    // Deleted from the back: removing the source group first would shift the index held in three.
    ASSERT_TRUE(library.deleteGroup(three));
    ASSERT_TRUE(library.deleteGroup(source));

    int32_t target = -1;
    library.addGroup(text("Thirty"), target, false);
    for (int32_t i = 0; i < 30; ++i)
        ASSERT_TRUE(library.addLoadedPreset(target, makePreset(32000 + i), false));
    int32_t after = -1;
    library.addGroup(text("After"), after, false);
    ASSERT_EQ(library.maxCount(target), 36);

    // 30 presets plus 10 make 40. The maximum is 36, so 6 go into the target and 4 into a new
    // group.
    ASSERT_TRUE(library.importIntoGroup(at("Ten.zip"), target));
    EXPECT_EQ(library.presetCount(target), 36);
    ASSERT_EQ(library.groupCount(), 3);
    EXPECT_EQ(library.presetCount(1), 4); // what did not fit, right after
    // The new group was put between the two, which moved "After" from 1 to 2.
    EXPECT_EQ(utf8(library.groupName(2)), "After");
    // The lookup from preset id to group must agree with the shifted positions.
    EXPECT_EQ(library.groupIndexOf(library.cmdIdAt(1, 0)), 1);

    // When everything fits no new group stays.
    ASSERT_TRUE(library.importIntoGroup(at("Three.zip"), 1));
    // 4 presets plus 3 make 7, well below the maximum.
    EXPECT_EQ(library.presetCount(1), 7);
    EXPECT_EQ(library.groupCount(), 3);

    // importGroupsAfter places the new group after the index.
    ASSERT_TRUE(library.importGroupsAfter(at("Three.zip"), -1));
    // With -1 the new group comes "after" nothing, at the very front.
    EXPECT_EQ(library.presetCount(0), 3);
    EXPECT_EQ(library.groupCount(), 4);
}

TEST_F(TpBrushPresetSets, HostileOrBrokenSetsImportNothing) {
    TpBrushPresetLibrary library;
    const int32_t gone = texturedGroup(library, "Gone", {"Web.tif", "gone.tif"});
    // Exporting works without gone.tif, but the XML still names it. The import below refuses such
    // a set.
    ASSERT_TRUE(library.exportGroup(gone, at("Gone.zip"))); // gone.tif left out
    TpBrushPresetIO writer(false);
    ASSERT_TRUE(writer.saveGroup(library, gone, at("Gone.xml")));
    const std::string xml = contentOf(dir / "Gone.xml");
    writeRawArchive(dir / "Escape.zip", {{"Escape.xml", xml}, {"../evil.tif", "evil"}});
    // The entry name is an absolute path inside the test's folder, so a file written there would
    // be noticed at the end.
    writeRawArchive(dir / "Absolute.zip",
                    {{"Absolute.xml", xml}, {(dir / "abs.tif").string(), "evil"}});
    std::string traversal = xml;
    const std::string from = "gone.tif";
    // Puts a path where a plain file name belongs. Joined to the user folder it would lead to the
    // existing installed/Web.tif. If the XML did not contain "gone.tif", replace would throw and
    // the test would fail.
    traversal.replace(traversal.find(from), from.size(), "../installed/Web.tif");
    writeRawArchive(dir / "Named.zip", {{"Named.xml", traversal}, {"Web.tif", "x"}});
    writeRawArchive(dir / "Junk.zip", {{"Junk.xml", "<not xml"}});
    std::ofstream(dir / "NotAZip.zip") << "no archive at all";

    const std::set<std::string> userBefore = namesIn(folders->user);
    // Listed after the archives are written, so that later differences come from the imports.
    const std::set<std::string> dirBefore = namesIn(dir);
    for (const char* file :
         {"Gone.zip", "Escape.zip", "Absolute.zip", "Named.zip", "Junk.zip", "NotAZip.zip"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(library.importGroups(at(file)));
        // The one group is the exported original: a refused import must not leave a group it had
        // begun, nor textures it had copied.
        EXPECT_EQ(library.groupCount(), 1);
        EXPECT_EQ(namesIn(folders->user), userBefore);
        EXPECT_TRUE(temporaryLeftovers().empty());
    }
    EXPECT_EQ(namesIn(dir), dirBefore);
    EXPECT_FALSE(fs::exists(dir / "abs.tif"));
}

namespace {

// Runs in a child process whose files may not grow past a few bytes: the
// export must fail and leave neither the archive nor a temporary file.
void exportUnderFileSizeLimit(TpBrushPresetLibrary& library, int32_t group, const IString& path) {
    // A write past the limit would end the process with SIGXFSZ. With the signal ignored, the
    // write fails with an error, which the export has to handle.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit of 200 bytes for a file this process writes.
    const rlimit limit = {200, 200};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Status 0 means that the export failed as wanted, 3 that it succeeded. _Exit leaves without
    // running destructors or exit handlers, so the child does not clean up the folder the parent
    // still examines.
    std::_Exit(library.exportGroup(group, path) ? 3 : 0);
}

} // namespace

TEST_F(TpBrushPresetSets, AFullDiskLeavesNoPartialArchive) {
    TpBrushPresetLibrary library;
    const int32_t mine = texturedGroup(library, "Mine", {"Web.tif", "mine.tif", "", ""});
    // A file already at the target path: the failed export must leave it as it was, not just avoid
    // making a new one.
    std::ofstream(dir / "Brushes.zip") << "the user's earlier file";
    const std::set<std::string> before = namesIn(dir);
    // The limit is set in the child alone; the parent then looks at the same folders on disk.
    EXPECT_EXIT(exportUnderFileSizeLimit(library, mine, at("Brushes.zip")),
                testing::ExitedWithCode(0), "");
    EXPECT_EQ(namesIn(dir), before);
    EXPECT_EQ(contentOf(dir / "Brushes.zip"), "the user's earlier file");
    EXPECT_TRUE(temporaryLeftovers().empty());
}

TEST_F(TpBrushPresetSets, ImportedDefaultSetsEqualTheCurrentSets) {
    TpBrushPresetLibrary library;
    library.buildDefaultLibrary();
    const int32_t factoryGroups = library.groupCount();
    // The installed textures the factory presets name.
    for (int32_t i = 0; i < factoryGroups; ++i)
        for (int32_t pos = 0; pos < library.presetCount(i); ++pos) {
            // The files are needed for the import: a set whose XML names a texture that is not in
            // the archive is refused. Their own names serve as content.
            const IString texture = library.parametersAt(i, pos).customBrushName;
            if (!texture.isEmpty())
                std::ofstream(folders->installed / texture.asUTF8()) << texture.asUTF8();
        }
    for (int32_t i = 0; i < factoryGroups; ++i) {
        SCOPED_TRACE(utf8(library.groupName(i)));
        const std::string name = "set" + std::to_string(i) + ".zip";
        ASSERT_TRUE(library.exportGroup(i, at(name.c_str())));
        const int32_t before = library.groupCount();
        // An empty group is exported but not imported, as there would be no presets to compare.
        if (library.presetCount(i) == 0)
            continue;
        ASSERT_TRUE(library.importGroups(at(name.c_str())));
        ASSERT_EQ(library.presetCount(before), library.presetCount(i));
        for (int32_t pos = 0; pos < library.presetCount(before); ++pos) {
            TpBrushPreset* preset = library.presetById(library.cmdIdAt(before, pos));
            const TpBrushParameters& current = preset->parameters;
            const TpBrushParameters& defaults = preset->defaultParameters;
            // Compares the two sets of one imported preset with each other, not with the factory
            // preset it came from.
            EXPECT_EQ(utf8(defaults.customBrushName), utf8(current.customBrushName));
            EXPECT_EQ(utf8(defaults.personalizedName), utf8(current.personalizedName));
            EXPECT_EQ(defaults.mediaType, current.mediaType);
            EXPECT_EQ(defaults.cmdId, current.cmdId);
            EXPECT_EQ(defaults.maxRadius, current.maxRadius);
            EXPECT_EQ(defaults.maxOpacity, current.maxOpacity);
            EXPECT_EQ(defaults.spacingBias, current.spacingBias);
        }
        // Removes the imported group, so the next turn finds the factory groups alone and its new
        // group at the same index.
        ASSERT_TRUE(library.deleteGroup(before));
    }
}

namespace {

// Passed through the export as an untyped context pointer. The test sets the answer beforehand and
// afterwards reads which paths were asked about.
struct ReplaceLog {
    bool answer = false;
    std::vector<std::string> asked;
};

// The context must point to a ReplaceLog, since the cast checks nothing. The path is recorded
// whatever the answer.
bool answerReplace(void* context, const IString& path) {
    auto* log = static_cast<ReplaceLog*>(context);
    log->asked.push_back(utf8(path));
    return log->answer;
}

TpBrushParameters exportedBrush(const char* texture) {
    TpBrushParameters p;
    p.mediaType = 23;
    // A distinctive radius, looked for again after a round trip through the archive.
    p.maxRadius = 33.0f;
    p.customBrushType = text("shape");
    p.customBrushName = text(texture);
    return p;
}

} // namespace

TEST_F(TpBrushPresetSets, SingleBrushArchivesHoldTheXmlAndTheTexture) {
    struct Case {
        const char* texture;
        std::set<std::string> entries;
    } cases[] = {
        {"", {"Mine.xml"}},
        {"mine.tif", {"Mine.xml", "mine.tif"}},
        {"Web.tif", {"Mine.xml", "Web.tif"}},
        {"gone.tif", {"Mine.xml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texture);
        // Starts each case without an archive, so the entries found were written by this case.
        fs::remove(dir / "Mine.ZIP");
        const TpBrushParameters brush = exportedBrush(c.texture);
        // Needs no library: the brush is passed as both current and default set. The XML is named
        // after the file, "Mine.xml", not after the brush "My Brush", and the upper-case extension
        // still gives an archive.
        ASSERT_TRUE(TpBrushPresetLibrary::exportBrushTo(text("My Brush"), brush, brush,
                                                        at("Mine.ZIP"), nullptr, nullptr));
        EXPECT_EQ(entriesOf(dir / "Mine.ZIP"), c.entries);
        // The next case unpacks into the same folder and would otherwise list this case's texture
        // too.
        fs::remove_all(dir / "unpacked_Mine");
        EXPECT_TRUE(temporaryLeftovers().empty());
    }
    // Read back by the library's import: one new group with the brush, its
    // texture copied in under a new name.
    const TpBrushParameters brush = exportedBrush("mine.tif");
    ASSERT_TRUE(TpBrushPresetLibrary::exportBrushTo(text("My Brush"), brush, brush, at("Back.zip"),
                                                    nullptr, nullptr));
    TpBrushPresetLibrary library;
    ASSERT_TRUE(library.importGroups(at("Back.zip")));
    ASSERT_EQ(library.groupCount(), 1);
    ASSERT_EQ(library.presetCount(0), 1);
    const TpBrushParameters back = library.parametersAt(0, 0);
    EXPECT_EQ(back.maxRadius, 33.0f);
    EXPECT_TRUE(isNewTextureName(back.customBrushName)) << utf8(back.customBrushName);
    EXPECT_EQ(contentOf(folders->user / utf8(back.customBrushName)), "user texture");
    // An empty path is refused with false.
    EXPECT_FALSE(
        TpBrushPresetLibrary::exportBrushTo(text("x"), brush, brush, IString(), nullptr, nullptr));
}

TEST_F(TpBrushPresetSets, SingleBrushXmlCopiesTheTextureBesideIt) {
    const TpBrushParameters brush = exportedBrush("mine.tif");
    ReplaceLog log;
    ASSERT_TRUE(TpBrushPresetLibrary::exportBrush(text("My Brush"), brush, brush, at("Pen.xml"),
                                                  &answerReplace, &log));
    // The copy takes the stem of the XML file: mine.tif becomes Pen.tif, and the XML has to name
    // it that way.
    EXPECT_EQ(contentOf(dir / "Pen.tif"), "user texture");
    EXPECT_NE(contentOf(dir / "Pen.xml").find("Pen.tif"), std::string::npos);
    // The same texture again: nothing to ask.
    ASSERT_TRUE(TpBrushPresetLibrary::exportBrush(text("My Brush"), brush, brush, at("Pen.xml"),
                                                  &answerReplace, &log));
    EXPECT_TRUE(log.asked.empty());

    // Another file of that name is replaced only when the user agrees.
    std::ofstream(dir / "Pen.tif", std::ios::trunc) << "someone else's picture";
    // With the earlier XML gone, its absence after the refusal shows that nothing was written.
    fs::remove(dir / "Pen.xml");
    EXPECT_FALSE(TpBrushPresetLibrary::exportBrush(text("My Brush"), brush, brush, at("Pen.xml"),
                                                   &answerReplace, &log));
    ASSERT_EQ(log.asked.size(), 1u);
    // The question concerns the texture's path, not that of the XML.
    EXPECT_EQ(log.asked[0], (dir / "Pen.tif").string());
    EXPECT_EQ(contentOf(dir / "Pen.tif"), "someone else's picture");
    EXPECT_FALSE(fs::exists(dir / "Pen.xml"));
    // From here on the callback agrees, so the same export now replaces the picture.
    log.answer = true;
    ASSERT_TRUE(TpBrushPresetLibrary::exportBrush(text("My Brush"), brush, brush, at("Pen.xml"),
                                                  &answerReplace, &log));
    EXPECT_EQ(contentOf(dir / "Pen.tif"), "user texture");

    // Read back: the XML and its texture import as one brush.
    TpBrushPresetLibrary library;
    // The XML names Pen.tif, which lies beside it, and the import copies it into the user folder
    // under the name read below.
    ASSERT_TRUE(library.importGroups(at("Pen.xml")));
    ASSERT_EQ(library.presetCount(0), 1);
    EXPECT_EQ(contentOf(folders->user / utf8(library.parametersAt(0, 0).customBrushName)),
              "user texture");

    // Without a texture only the XML is written.
    ASSERT_TRUE(TpBrushPresetLibrary::exportBrush(
        text("Plain"), exportedBrush(""), exportedBrush(""), at("Plain.xml"), nullptr, nullptr));
    EXPECT_TRUE(fs::exists(dir / "Plain.xml"));
    EXPECT_FALSE(fs::exists(dir / "Plain.tif"));
}
