/*
 * Checks the way between a preset library and its XML file: saving, loading, importing, and the
 * start-up that repairs what it read or builds the factory library. The tests work in a temporary
 * folder, write a file by hand or let the library write one, read it through TpBrushPresetIO and
 * compare the resulting groups, ids, quick group and parameters. The flag given to TpBrushPresetIO
 * chooses between loading, which keeps the ids in the file, and importing, which hands out new
 * ones. The fixture's string builders supply the ordinary parts of a file, so a test spells out
 * what is special about its own.
 */
#include "Application/Presets/TpBrushPresetIO.h"

#include "Application/Presets/TpBrushPresetLibrary.h"

#include "PresetsTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace PresetsTest;
using ktString::IString;
namespace fs = std::filesystem;

namespace {

// Gives a test an empty folder of its own, on top of the shared preset fixture, and removes it
// again afterwards.
class TpBrushPresetStore : public PresetLibraryTest {
protected:
    void SetUp() override {
        PresetLibraryTest::SetUp();
        // The process id in the name keeps test processes that run side by side out of each
        // other's folder.
        dir_ = fs::path(testing::TempDir()) / ("presets_" + std::to_string(::getpid()));
        // An earlier process with the same id may have ended without TearDown, so whatever is
        // there goes first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        PresetLibraryTest::TearDown();
    }

    IString path(const char* name) const { return text((dir_ / name).c_str()); }

    IString write(const char* name, const std::string& bytes) const {
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before its path is handed to a reader.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return path(name);
    }

    static std::string read(const IString& file) {
        // Opened as binary so that comparisons of two files are byte for byte.
        std::ifstream in(file.asUTF8(), std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

    // A library file around the given groups and quick group.
    static std::string presetFile(const std::string& body, const char* version = "1.3") {
        // A null version leaves the attribute out, while an empty one writes it with nothing in
        // it. The test of versions needs both.
        std::string v = version ? std::string(" version=\"") + version + "\"" : "";
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<brushPresets" + v + ">" + body +
               "</brushPresets>";
    }

    // The current and the default set get the same type and id. A test that needs them to differ
    // writes the element by hand.
    static std::string brush(int32_t id, const char* type = "pencil") {
        return "<brush name=\"B\"><mediaType value=\"" + std::string(type) + "\" cmdId=\"" +
               std::to_string(id) + "\"/><default><mediaType value=\"" + type + "\" cmdId=\"" +
               std::to_string(id) + "\"/></default></brush>";
    }

    // The start-up's reading into `library` from a folder that holds only
    // `bytes` as the library file, or no file at all.
    bool startUpWith(bool hasFile, const std::string& bytes, TpBrushPresetLibrary& library) {
        // Rows of a table call this one after another, so a library file or a .damaged copy from
        // the row before must not be left in the folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (hasFile)
            write("brushPresets.xml", bytes);
        TpBrushPresetIO io(false);
        io.setFolder(ktOS::Filename(text(dir_.c_str())));
        return io.loadOrBuildDefaults(library);
    }

    fs::path dir_;
};

void expectSameLibraries(const TpBrushPresetLibrary& a, const TpBrushPresetLibrary& b) {
    // A failed ASSERT leaves this helper but not the test that called it. It is an ASSERT because
    // the loop below takes its bound from a and reads the same index from b.
    ASSERT_EQ(a.groupCount(), b.groupCount());
    for (int32_t i = 0; i < a.groupCount(); ++i) {
        SCOPED_TRACE(utf8(a.group(i)->name));
        const TpBrushPresetGroup& ga = *a.group(i);
        const TpBrushPresetGroup& gb = *b.group(i);
        EXPECT_EQ(utf8(ga.name), utf8(gb.name));
        EXPECT_EQ(utf8(ga.displayNameText), utf8(gb.displayNameText));
        EXPECT_EQ(ga.collapsed, gb.collapsed);
        EXPECT_EQ(ga.maxCount, gb.maxCount);
        EXPECT_EQ(idsOf(a, i), idsOf(b, i));
        // Members are compared by position, so a change of order counts as a difference as well.
        for (int32_t pos = 0; pos < ga.count(); ++pos) {
            const TpBrushPreset& pa = *ga.memberAt(pos);
            const TpBrushPreset& pb = *gb.memberAt(pos);
            SCOPED_TRACE(pa.cmdId());
            EXPECT_EQ(utf8(pa.name), utf8(pb.name));
            // Runs the same checks on the current sets and then on the default sets.
            for (auto [sa, sb] : {std::pair{&pa.parameters, &pb.parameters},
                                  std::pair{&pa.defaultParameters, &pb.defaultParameters}}) {
                EXPECT_EQ(sa->mediaType, sb->mediaType);
                EXPECT_EQ(sa->cmdId, sb->cmdId);
                // Radius and opacity have been written as text and read back, so a small
                // difference from rounding is allowed.
                EXPECT_NEAR(sa->maxRadius, sb->maxRadius, 1e-5);
                EXPECT_NEAR(sa->minOpacity, sb->minOpacity, 1e-6);
                EXPECT_EQ(sa->stampBlendStyle, sb->stampBlendStyle);
                EXPECT_EQ(utf8(sa->personalizedName), utf8(sb->personalizedName));
                EXPECT_EQ(utf8(sa->customBrushName), utf8(sb->customBrushName));
                EXPECT_EQ(sa->metaParameters.size(), sb->metaParameters.size());
            }
        }
    }
    EXPECT_EQ(a.quickGroup(), b.quickGroup());
}

} // namespace

TEST_F(TpBrushPresetStore, WrittenAndReadBackIntoAnEmptyLibrary) {
    TpBrushPresetLibrary original;
    original.buildDefaultLibrary();
    original.buildDefaultQuickGroup();
    int32_t g = -1;
    // The ampersand and angle brackets need escaping in XML, and the accented letters in the names
    // below go beyond ASCII, so both must survive the way through the file.
    original.addGroup(IString(u"Mine & <yours>"), g, false);
    original.renameGroup(g, IString(u"Shown \u00e9"));
    original.setCollapsed(g, true);
    original.setMaxCount(g, 20);
    int32_t id = 0;
    original.copyPreset(g, id, 104, false);
    original.renamePreset(id, IString(u"Wet \u00fc"));
    // Changed in the default set alone, so a file that mixed up the two sets would be noticed.
    original.presetById(id)->defaultParameters.minRadius = 3.25f;
    original.addToQuickGroup(id);

    TpBrushPresetIO io(false);
    io.setFolder(ktOS::Filename(text(dir_.c_str())));
    ASSERT_TRUE(io.saveLibrary(original));
    const std::string saved = read(io.file().string());

    TpBrushPresetLibrary loaded;
    ASSERT_TRUE(io.load(loaded));
    expectSameLibraries(original, loaded);
    // The copy is the one user preset in the file, so after loading the count stands at its id and
    // the next new preset gets id + 1.
    EXPECT_EQ(loaded.nextCustomId(), id);
    // Compared exactly, which works because 3.25 has an exact binary form.
    EXPECT_EQ(loaded.getDefaultParameters(id).minRadius, 3.25f);

    // What was read writes the same file again.
    TpBrushPresetIO again(false);
    again.setFolder(ktOS::Filename(text((dir_ / "again").c_str())));
    // The folder has to be there before the save, which fails for a missing folder.
    fs::create_directories(dir_ / "again");
    ASSERT_TRUE(again.saveLibrary(loaded));
    // Comparing the bytes also covers what expectSameLibraries does not look at.
    EXPECT_EQ(read(again.file().string()), saved);
}

TEST_F(TpBrushPresetStore, OnlyTheTwoKnownVersionsAreRead) {
    // The version is matched as text, not as a number: 1.30 is refused although it equals 1.3 in
    // value. An empty or absent version is refused too.
    const struct {
        const char* version;
        bool read;
    } cases[] = {{"1.2", true},   {"1.3", true}, {"1.4", false},
                 {"1.30", false}, {"", false},   {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "(none)");
        TpBrushPresetLibrary library;
        const IString file =
            write("v.xml", presetFile(std::string("<groups><group name=\"A\">") + brush(10001) +
                                          "</group></groups><quickGroup><cmdId value=\"10001\"/>"
                                          "</quickGroup>",
                                      c.version));
        TpBrushPresetIO io(false);
        EXPECT_EQ(io.loadFrom(library, file), c.read);
        // A refused file must add nothing, neither its group nor its quick group entry.
        EXPECT_EQ(library.groupCount(), c.read ? 1 : 0);
        EXPECT_EQ(library.quickGroupCount(), c.read ? 1 : 0);
    }
}

TEST_F(TpBrushPresetStore, GroupsByNameLoadedAndImported) {
    // Set and SET differ in case alone, which does not make them different groups. The third group
    // has a collapsed value that is neither true nor false.
    const IString file = write(
        "sets.xml", presetFile("<groups><group name=\"Set\" displayName=\"First\">" + brush(10001) +
                               "</group><group name=\"SET\" collapsed=\"false\">" + brush(10002) +
                               "</group><group name=\"Other\" collapsed=\"maybe\" maxCount=\"5\">" +
                               brush(10003) + "</group></groups>"));
    TpBrushPresetLibrary loaded;
    TpBrushPresetIO loading(false);
    ASSERT_TRUE(loading.loadFrom(loaded, file));
    ASSERT_EQ(loaded.groupCount(), 2);
    // Loading joins the two elements into one group, with the presets in file order and the
    // attributes taken from the second element.
    EXPECT_EQ(idsOf(loaded, 0), (std::vector<int32_t>{10001, 10002}));
    EXPECT_FALSE(loaded.isCollapsed(0)); // the second element's flag
    EXPECT_EQ(loaded.maxCount(0), 18);   // no maxCount: 18
    EXPECT_TRUE(loaded.isCollapsed(1));  // unreadable: collapsed
    EXPECT_EQ(loaded.maxCount(1), 5);
    EXPECT_EQ(utf8(loaded.groupName(0)), "Set"); // the second display name is empty

    TpBrushPresetLibrary imported;
    TpBrushPresetIO importing(true);
    ASSERT_TRUE(importing.loadFrom(imported, file));
    // Importing joins nothing: the second group is kept apart under a numbered name, Set 01, which
    // gives three groups where loading gave two.
    ASSERT_EQ(imported.groupCount(), 3);
    EXPECT_EQ(utf8(imported.group(0)->name), "Set");
    EXPECT_EQ(utf8(imported.group(1)->name), "Set 01");
    EXPECT_EQ(imported.maxCount(2), 36); // an imported group keeps its own maximum
    // New ids in file order.
    EXPECT_EQ(idsOf(imported, 0), (std::vector<int32_t>{10001}));
    EXPECT_EQ(idsOf(imported, 1), (std::vector<int32_t>{10002}));
    EXPECT_EQ(idsOf(imported, 2), (std::vector<int32_t>{10003}));

    TpBrushPresetLibrary busy;
    // Holds id 10100 in group 0, so the three imported groups become 1 to 3 and their presets get
    // 10101 to 10103.
    groupOf(busy, "Mine", {10100});
    ASSERT_TRUE(importing.loadFrom(busy, file));
    EXPECT_EQ(idsOf(busy, 1), (std::vector<int32_t>{10101}));
    EXPECT_EQ(idsOf(busy, 3), (std::vector<int32_t>{10103}));
}

TEST_F(TpBrushPresetStore, BodiesStraysAndTheQuickGroup) {
    // Puts several oddities in one file: a mediaType outside a brush, a second mediaType after the
    // default element, two brushes outside the groups and a quick group entry for a preset that
    // does not exist.
    const IString file = write(
        "odd.xml",
        presetFile("<mediaType value=\"marker\" cmdId=\"5\"/>"
                   "<groups><group name=\"A\"><brush name=\"Mine\" displayName=\"Shown\">"
                   "<mediaType value=\"pen\" cmdId=\"10007\"/><default>"
                   "<mediaType value=\"brush\" cmdId=\"10007\"/></default>"
                   "<mediaType value=\"airbrush\" cmdId=\"10007\"/></brush></group></groups>" +
                   brush(10008) + brush(10009) +
                   "<quickGroup><cmdId value=\"10009\"/><cmdId value=\"4242\"/>"
                   "<cmdId value=\"10007\"/></quickGroup>"));
    TpBrushPresetLibrary lib;
    TpBrushPresetIO io(false);
    ASSERT_TRUE(io.loadFrom(lib, file));
    // After `default` the current set is read again.
    EXPECT_EQ(lib.getParameters(10007).mediaType, 3);
    EXPECT_EQ(lib.getDefaultParameters(10007).mediaType, 2);
    EXPECT_EQ(utf8(lib.getParameters(10007).personalizedName), "Shown");
    EXPECT_EQ(utf8(lib.presetById(10007)->name), "Mine");
    // Brushes outside a group make one.
    ASSERT_EQ(lib.groupCount(), 2);
    // Both stray brushes share one new group rather than getting one each.
    EXPECT_EQ(utf8(lib.group(1)->name), "Set 01");
    EXPECT_EQ(idsOf(lib, 1), (std::vector<int32_t>{10008, 10009}));
    // 4242 is dropped because no preset has that id; the other two keep the order of the file.
    EXPECT_EQ(lib.quickGroup(), (std::vector<int32_t>{10009, 10007}));
    // The mediaType at the top of the file belongs to no brush, so its id 5 makes no preset.
    EXPECT_FALSE(lib.hasPreset(5));
}

TEST_F(TpBrushPresetStore, BrokenFilesKeepWhatWasReadBeforeTheError) {
    // Group A is closed at character 224, and character 300 falls inside brush 10002, just after
    // its first mediaType. So 10001 is complete when the error comes.
    const IString file = write("cut.xml", presetFile("<groups><group name=\"A\">" + brush(10001) +
                                                     "</group><group name=\"B\">" + brush(10002))
                                              .substr(0, 300));
    TpBrushPresetLibrary lib;
    TpBrushPresetIO io(false);
    // False does not mean an untouched library: the presets read before the error stay, and a
    // caller has to reckon with a partly filled one.
    EXPECT_FALSE(io.loadFrom(lib, file));
    EXPECT_TRUE(lib.hasPreset(10001));
    EXPECT_FALSE(io.loadFrom(lib, path("missing.xml")));
}

TEST_F(TpBrushPresetStore, BrushSetAndSingleBrushFiles) {
    TpBrushPresetLibrary source;
    source.buildDefaultLibrary();
    TpBrushPresetIO io(false);
    ASSERT_TRUE(io.saveGroup(source, 6, path("splatter.xml")));
    // There is no group 60, yet the save succeeds and writes a root element with nothing in it.
    ASSERT_TRUE(io.saveGroup(source, 60, path("none.xml")));
    EXPECT_NE(read(path("none.xml")).find("<brushPresets version=\"1.3\"/>"), std::string::npos);
    ASSERT_TRUE(io.saveBrush(IString(u"One"), source.getParameters(245),
                             source.getDefaultParameters(245), path("one.xml")));

    // Three files go into one library through the same importer, and the order matters for the
    // ids: the seven splatter presets take 10001 to 10007 and the single brush takes 10008.
    TpBrushPresetLibrary target;
    TpBrushPresetIO importing(true);
    ASSERT_TRUE(importing.loadFrom(target, path("splatter.xml")));
    ASSERT_TRUE(importing.loadFrom(target, path("one.xml")));
    ASSERT_TRUE(importing.loadFrom(target, path("none.xml")));
    ASSERT_EQ(target.groupCount(), 2);
    EXPECT_EQ(utf8(target.group(0)->name), "Splatter");
    EXPECT_EQ(target.presetCount(0), 7);
    // The single brush has no group around it in its file, so it gets a new one.
    EXPECT_EQ(utf8(target.group(1)->name), "Set 01");
    EXPECT_EQ(target.getParameters(10008).customBrushName, IString(u"Splatter.tif"));
    EXPECT_EQ(utf8(target.presetById(10008)->name), "One");
    // Seven presets plus one make eight commands; the empty file adds none.
    EXPECT_EQ(keptPresetCommands().size(), 8u);
}

// A save that runs out of room leaves the old file as it was.
TEST_F(TpBrushPresetStore, AFullDiskLeavesTheOldFileByteForByte) {
    TpBrushPresetLibrary lib;
    lib.buildDefaultLibrary();
    TpBrushPresetIO io(false);
    io.setFolder(ktOS::Filename(text(dir_.c_str())));
    const IString target = io.file().string();
    // Stands for an older file under the very name the save will use. It need not be a valid
    // library, since it is compared by its bytes alone.
    write("brushPresets.xml", "the user's library");
    // A file size limit holds for a whole process, so it is set in a child and the test itself can
    // go on writing.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Passing the limit raises this signal, which ends the process by default. When it is
        // ignored the write fails with an error instead, and saveLibrary gets to handle it.
        std::signal(SIGXFSZ, SIG_IGN);
        // 4096 bytes are too few for the factory library, so the save has to fail on the way.
        const rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Ends the child at once, without destructors, exit handlers or a flush of the stream
        // buffers it shares in copy with the parent. Code 0 means that the save reported its
        // failure, as expected.
        std::_Exit(io.saveLibrary(lib) ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to look at.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read(target), "the user's library");
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u); // no temporary left behind

    // A folder that cannot be written: false, nothing made.
    TpBrushPresetIO nowhere(false);
    nowhere.setFolder(ktOS::Filename(text((dir_ / "missing" / "folder").c_str())));
    EXPECT_FALSE(nowhere.saveLibrary(lib));
}

TEST_F(TpBrushPresetStore, StartUpReadsRepairsOrBuildsTheFactoryLibrary) {
    // The shortened copies in the tables end three characters into the first closing group tag, so
    // the brushes before it are whole and the group is not.
    const std::string good =
        presetFile("<groups><group name=\"Mine\">" + brush(10001) + brush(10002) +
                   "</group></groups><quickGroup><cmdId value=\"10002\"/></quickGroup>");
    const struct {
        const char* what;
        bool hasFile;
        std::string bytes;
        // Eight groups are the factory library. A whole file with a quick group but no Basic set
        // gains one group, making 2. A file that is cut short or has no quick group gets the
        // factory groups besides its own, 8 + 1 = 9, and where its groups bear factory names they
        // are not added again, so it stays at 8.
        int32_t groups;
        int32_t quick;
        // True for a file that could not be read to its end or has another version. One that is
        // read whole but needs repair is not set aside.
        bool keptAside;
    } cases[] = {
        {"no file: the factory library", false, "", 8, 36, false},
        {"the user's file, repaired", true, good, 2, 16, false},
        {"groups but no quick group", true,
         presetFile("<groups><group name=\"Mine\">" + brush(10001) + "</group></groups>"), 9, 36,
         false},
        {"cut short", true, good.substr(0, good.find("</group>") + 3), 9, 36, true},
        {"cut short after factory groups: each of them once", true,
         presetFile("<groups><group name=\"Basic\">" + brush(1) +
                    "</group><group name=\"Synthetic Paint\">" + brush(100, "Synthetic Paint") +
                    "</group><group name=\"Smudge\">" + brush(149, "Smudge") + "</group><gro"),
         8, 36, true},
        {"another version", true, presetFile("<groups/>", "2.0"), 8, 36, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TpBrushPresetLibrary lib;
        // The start-up answers true in every row, even for a damaged file, because the library can
        // be used afterwards.
        EXPECT_TRUE(startUpWith(c.hasFile, c.bytes, lib));
        EXPECT_EQ(lib.groupCount(), c.groups);
        EXPECT_EQ(lib.quickGroupCount(), c.quick);
        // The insert reports false for a name already in the set, so a factory group added a
        // second time shows up here.
        std::set<std::string> names;
        for (int32_t i = 0; i < lib.groupCount(); ++i)
            EXPECT_TRUE(names.insert(lib.groupName(i).asUTF8()).second)
                << lib.groupName(i).asUTF8() << " twice";
        ASSERT_EQ(fs::exists(dir_ / "brushPresets.xml.damaged"), c.keptAside);
        if (c.keptAside) {
            // The file set aside holds the user's bytes unchanged, including the part that could
            // not be read.
            EXPECT_EQ(read(path("brushPresets.xml.damaged")), c.bytes);
        }
    }
}

// The exit writes the library back only when it has unsaved changes: after
// the start-up only a file read whole and kept as read has none.
TEST_F(TpBrushPresetStore, StartUpLeavesUnsavedChangesUnlessTheFileWasReadWholeAsItIs) {
    // The group's name is what counts here: it holds a user preset, yet the start-up finds a Basic
    // set and has nothing to repair.
    const std::string basic = "<group name=\"Basic\">" + brush(10003) + "</group>";
    // Present in the whole file because a missing quick group also makes the start-up add factory
    // content.
    const std::string quick = "<quickGroup><cmdId value=\"10002\"/></quickGroup>";
    const std::string whole = presetFile("<groups>" + basic + "<group name=\"Mine\">" +
                                         brush(10001) + brush(10002) + "</group></groups>" + quick);
    const struct {
        const char* what;
        bool hasFile;
        std::string bytes;
        bool unsaved;
    } cases[] = {
        {"no file: the factory library", false, "", true},
        {"read whole, with its Basic set", true, whole, false},
        {"repaired: no Basic set", true,
         presetFile("<groups><group name=\"Mine\">" + brush(10001) + "</group></groups>" + quick),
         true},
        {"cut short", true, whole.substr(0, whole.find("</group>") + 3), true},
        {"another version", true, presetFile("<groups/>", "2.0"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TpBrushPresetLibrary lib;
        // A new library already counts as unsaved, so the one row that expects false shows that
        // the start-up cleared the mark.
        EXPECT_TRUE(lib.hasUnsavedChanges()) << "a library not yet read";
        EXPECT_TRUE(startUpWith(c.hasFile, c.bytes, lib));
        EXPECT_EQ(lib.hasUnsavedChanges(), c.unsaved);
    }
}

TEST_F(TpBrushPresetStore, AFilesMetaParametersReachTheLibraryHeldToTheirBounds) {
    // An airbrush whose flow came as 1e30 and whose size range reaches past
    // any brush: the library holds them to the airbrush's own bounds.
    const std::string airbrush =
        "<brush name=\"Wild\"><mediaType value=\"airbrush\" cmdId=\"10001\"/>"
        "<metaParameter name=\"flow\" value=\"1e30\" minValue=\"0\" maxValue=\"1e30\" "
        "stepValue=\"0.01\"/>"
        "<metaParameter name=\"size\" value=\"1e20\" minValue=\"-1e20\" maxValue=\"1e20\" "
        "stepValue=\"0.1\"/></brush>";
    TpBrushPresetLibrary lib;
    EXPECT_TRUE(startUpWith(true,
                            presetFile("<groups><group name=\"Mine\">" + airbrush +
                                       "</group></groups><quickGroup><cmdId value=\"10001\"/>"
                                       "</quickGroup>"),
                            lib));
    const TpBrushParameters p = lib.getParameters(10001);
    ASSERT_TRUE(p.metaParameters.contains(IString(u"flow")));
    const TpBrushMetaParameter flow = p.metaParameters.find(IString(u"flow")).value();
    const TpBrushMetaParameter size = p.metaParameters.find(IString(u"size")).value();
    // Both the value and the upper end of the range come down from 1e30 to 1, so the range read
    // from the file does not widen the brush's own.
    EXPECT_EQ(flow.value, 1.0f);
    EXPECT_EQ(flow.maxValue, 1.0f);
    // Checked as limits rather than exact numbers: the range from -1e20 to 1e20 must end up inside
    // 0 to 255.
    EXPECT_LE(size.value, 255.0f);
    EXPECT_GE(size.minValue, 0.0f);
}

// What a file loads, saved, loads as the same library: a set whose meta
// ranges were held to the bounds of the id the file gave, and which then
// took another id (a preset replacing a known one, a default set taking its
// preset's id, an import's new id), must be held to the bounds of the id it
// is saved under. A default naming a brush with wider sizes than its
// preset's kept a range the saved file then narrowed.
TEST_F(TpBrushPresetStore, WhatAFileLoadsSavesAsAFileThatLoadsTheSame) {
    // Builds a preset whose own size range is 2 to 14 while its default set names brush 227 with a
    // range up to 255. The size of 253.94 fits 227 but not a pencil, so it shows whether the
    // default is held to the bounds again once it has taken the preset's id.
    const auto wideDefault = [](int32_t id, const char* type) {
        return "<brush name=\"Wide\"><mediaType value=\"" + std::string(type) + "\" cmdId=\"" +
               std::to_string(id) +
               "\"/><metaParameter name=\"size\" value=\"14\" minValue=\"2\" maxValue=\"14\" "
               "stepValue=\"0.1\"/><default><mediaType value=\"custom\" cmdId=\"227\"/>"
               "<metaParameter name=\"size\" value=\"253.94\" minValue=\"2\" maxValue=\"255\" "
               "stepValue=\"0.1\"/></default></brush>";
    };
    const struct {
        const char* name;
        std::string groups;
        bool importing;
    } cases[] = {
        {"a preset replacing a known one",
         "<group name=\"Basic\">" + brush(0) + wideDefault(0, "pencil") + "</group>", false},
        {"a new preset", "<group name=\"Mine\">" + wideDefault(10001, "pencil") + "</group>",
         false},
        {"an imported preset", "<group name=\"Mine\">" + wideDefault(10001, "pencil") + "</group>",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IString input = write("input.xml", presetFile("<groups>" + c.groups + "</groups>"));
        // Loads one file into a new library, saves that library and returns the bytes written.
        const auto loadAndSave = [&](const IString& from, bool importing) {
            TpBrushPresetLibrary library;
            EXPECT_TRUE(TpBrushPresetIO(importing).loadFrom(library, from));
            // A second object does the saving, since the one that read the file may be set to
            // import.
            TpBrushPresetIO io(false);
            io.setFolder(ktOS::Filename(text(dir_.c_str())));
            EXPECT_TRUE(io.saveLibrary(library));
            return read(path("brushPresets.xml"));
        };
        const std::string once = loadAndSave(input, c.importing);
        // Kept under another name, because the second round writes brushPresets.xml again.
        const IString saved = write("once.xml", once);
        // Loaded and not imported this time, so the ids stay and any difference comes from values
        // that changed on reading. Equal bytes mean that the first save already held the final
        // bounds.
        EXPECT_EQ(loadAndSave(saved, false), once);
    }
}
