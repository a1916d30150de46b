/*
 * Checks how the designer program is found, started and handed files. Each test works in a scratch
 * folder to which the registry, the temporary directory and the program's own location are
 * redirected. Shell scripts play the designer, and a named pipe carries the arguments they
 * received back to the test. The pause after a launch goes through a replaceable hook, so the
 * tests record its length instead of sitting through it.
 */
#include "Application/Shell/Win32/TpWinDesignerLauncher.h"

#include "Application/Shell/Win32/DesignerRegistryKey.h"
#include "Application/Shell/tests/ShellServicesTestSupport.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktOSUuid.h"
#include "Components/Platform/Registry/Registry.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using ktString::IString;
using PlatformTestSupport::ScopedEnv;
namespace fs = std::filesystem;
namespace st = ShellServicesTest;

using ShellServicesTest::utf8;

namespace {

// Global because the wait hook is a plain function without a context argument; SetUp empties it
// for each test.
std::vector<uint32_t> gWaits;
void recordWait(uint32_t milliseconds) {
    gWaits.push_back(milliseconds);
}

void setMachineString(const std::u16string& path, const char16_t* name, const std::u16string& text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size is in bytes and includes the terminating null: a text of 3 characters is stored as
    // (3 + 1) * 2 = 8 bytes.
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             DWORD((text.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// A stand-in for the product: a script that writes its arguments, one a
// line, into a named pipe.
void writeStandIn(const fs::path& program, const fs::path& fifo) {
    // The quoted "$@" keeps an argument with a blank in one piece, and printf repeats its format
    // for each argument. Opening the pipe for writing blocks until a reader opens it, so the
    // script waits for readFifo().
    st::writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + fifo.string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);
}

// What the stand-in wrote, once it has written it (at most 30 seconds).
std::string readFifo(const fs::path& fifo) {
    // O_NONBLOCK lets the open succeed before the script has opened its end; poll() then does the
    // waiting.
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    std::string text;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 30000) <= 0)
            break;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read of 0 bytes means that the script has closed its end, so the text is complete.
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    return text;
}

class DesignerLauncher : public testing::Test {
protected:
    // The environment is changed before the resets, so that whatever is looked up afterwards comes
    // from this test's scratch folder. The order matters: a reset made first could be followed by
    // a lookup in the old places.
    void SetUp() override {
        dir = st::scratchFolder("designer");
        registry = std::make_unique<ScopedEnv>("PLAT_REGISTRY_DIR", (dir / "registry").c_str());
        temporary = std::make_unique<ScopedEnv>("TMPDIR", (dir / "tmp").c_str());
        fs::create_directories(dir / "tmp");
        platRegistryReset();
        fs::create_directories(dir / "app" / "program");
        // With the running program placed in app/program, its neighbouring designer is expected in
        // app/bin, where the tests below write it.
        program = std::make_unique<st::StandInProgram>(dir / "app" / "program",
                                                       std::map<std::string, std::string>{});
        resetDesignerLauncherPaths();
        setDesignerLaunchWait(&recordWait);
        gWaits.clear();
    }
    // Puts the real wait back and undoes the redirections; the folder goes last, when nothing
    // points into it any more.
    void TearDown() override {
        setDesignerLaunchWait(nullptr);
        resetDesignerLauncherPaths();
        program.reset();
        platRegistryReset();
        temporary.reset();
        registry.reset();
        fs::remove_all(dir);
    }
    // Registers each version with an installation folder of its own, designer/<version>, but
    // creates no program there. Tests that need one write it themselves.
    void installVersions(std::initializer_list<const char16_t*> versions) {
        for (const char16_t* version : versions)
            setMachineString(std::u16string(u"SOFTWARE\\Verniq\\QuillmereDesigner\\") + version +
                                 u"\\QuillmereDesigner-1:409",
                             u"Installation Location",
                             platToUtf16((dir / "designer" / platToUtf8(version)).string()));
    }

    fs::path dir;
    std::unique_ptr<ScopedEnv> registry;
    std::unique_ptr<ScopedEnv> temporary;
    std::unique_ptr<st::StandInProgram> program;
};

} // namespace

TEST_F(DesignerLauncher, TheHighestVersionFromFourBelowAHundredIsChosen) {
    struct Case {
        const char* name;
        std::initializer_list<const char16_t*> versions;
        const char* chosen;
    };
    // The lower limit is included ("4" is chosen) and the upper one is not ("100.0" loses to
    // "99.9"). A name counts by its leading number, so "7a" is taken as 7, while "x" and "beta"
    // are passed over. With nothing in range the answer is empty.
    const Case cases[] = {
        {"3.0 5.0 6.5 100", {u"3.0", u"5.0", u"6.5", u"100"}, "6.5"},
        {"4 counts", {u"3.0", u"4"}, "4"},
        {"3.9 does not", {u"3.9", u"2"}, ""},
        {"99.9 counts, 100.0 not", {u"99.9", u"100.0", u"12"}, "99.9"},
        {"names that are no numbers", {u"x", u"beta", u"7a"}, "7a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the registry's state and its stored files are cleared for each case. Otherwise 6.5
        // from the first case would still be there and beat "4" in the second.
        platRegistryReset();
        fs::remove_all(dir / "registry");
        installVersions(c.versions);
        DesignerRegistryKey key;
        ASSERT_TRUE(key.open(IString(u"SOFTWARE\\Verniq\\QuillmereDesigner\\")));
        EXPECT_EQ(utf8(key.highestVersionSubkey(4.0, 100.0)), c.chosen);
    }
}

TEST_F(DesignerLauncher, FoundBesideTheProgramThenThroughTheRegistry) {
    IString path;
    EXPECT_FALSE(locateDesigner(path));
    EXPECT_FALSE(isDesignerAvailable());
    EXPECT_EQ(utf8(designerPath()), "");
    EXPECT_EQ(launchDesigner(IString(u"/tmp/x.tiff")), -1);
    EXPECT_TRUE(gWaits.empty()); // nothing was started

    installVersions({u"5.0", u"6.5"});
    EXPECT_FALSE(isDesignerAvailable()); // the location holds no program
    const fs::path registered = dir / "designer" / "6.5" / "bin" / "QuillmereDesigner";
    st::writeFile(registered, "#!/bin/sh\n");
    EXPECT_TRUE(locateDesigner(path));
    // The highest registered version supplies the folder, and bin/QuillmereDesigner is looked for
    // below it.
    EXPECT_EQ(utf8(path), registered.string());

    const fs::path beside = dir / "app" / "bin" / "QuillmereDesigner";
    st::writeFile(beside, "#!/bin/sh\n");
    // The copy beside the program wins over the registered one, which still exists, and it is
    // noticed even though another path was found just before.
    EXPECT_EQ(utf8(designerPath()), beside.string());
}

TEST_F(DesignerLauncher, StartsTheProductWithTheFileAndWaits) {
    const fs::path fifo = dir / "arguments";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    writeStandIn(dir / "app" / "bin" / "QuillmereDesigner", fifo);
    // Returns 0 while the script still waits for a reader on the pipe, so a launch must not wait
    // for the program to end; if it did, this test would hang.
    EXPECT_EQ(launchDesigner(IString(u"/copies/a b.tiff")), 0);
    EXPECT_EQ(readFifo(fifo), "/copies/a b.tiff\n-host\nQuillmereAtlas\n");
    EXPECT_EQ(gWaits, std::vector<uint32_t>{5000});

    // An empty file name leaves the argument out altogether; it is not passed as an empty first
    // argument.
    EXPECT_EQ(launchDesigner(IString()), 0);
    EXPECT_EQ(readFifo(fifo), "-host\nQuillmereAtlas\n");

    // A program that does not start still pauses.
    fs::permissions(dir / "app" / "bin" / "QuillmereDesigner", fs::perms::owner_read);
    EXPECT_EQ(launchDesigner(IString(u"/copies/c.tiff")), -1);
    // Two successful launches and the failed one each paused. A designer that is not found at all
    // causes no pause, as the test above checks.
    EXPECT_EQ(gWaits.size(), 3u);
}

TEST_F(DesignerLauncher, RunWaitsForTheExitCode) {
    st::writeFile(dir / "exit7", "#!/bin/sh\nexit 7\n");
    fs::permissions(dir / "exit7", fs::perms::owner_all);
    ktIStringArray command;
    command.pushBack(IString((dir / "exit7").u16string().c_str()));
    // Without the second argument set, the call waits for the program and returns its exit code. A
    // program that cannot be started gives -1 with either value.
    EXPECT_EQ(runProcess(command, false), 7);
    ktIStringArray missing;
    missing.pushBack(IString((dir / "missing").u16string().c_str()));
    EXPECT_EQ(runProcess(missing, false), -1);
    EXPECT_EQ(runProcess(missing, true), -1);
}

TEST_F(DesignerLauncher, ExchangeFilesAreNamedAfterTheDocument) {
    const IString folder = exchangeFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(utf8(ktOS::Filename(folder).fileName()), "KLV790407AITIFF");
    EXPECT_TRUE(fs::is_directory(utf8(folder)));

    const IString cat = exchangeFilePath(IString(u"/pictures/Cat.tif"));
    const std::string name = utf8(ktOS::Filename(cat).fileName());
    EXPECT_EQ(utf8(ktOS::Filename(cat).directory()), utf8(folder));
    // The name is 35 characters that read back as a Uuid, then ".aicd_dcia.", the document's name
    // without folder or extension, and ".tiff".
    ASSERT_EQ(name.size(), 35u + std::string(".aicd_dcia.Cat.tiff").size());
    EXPECT_EQ(name.substr(35), ".aicd_dcia.Cat.tiff");
    ktOS::Uuid uuid;
    EXPECT_TRUE(uuid.fromString(name.substr(0, 35).c_str()));
    const std::string unnamed = utf8(ktOS::Filename(exchangeFilePath(IString())).fileName());
    EXPECT_EQ(unnamed.substr(35), ".aicd_dcia._.tiff");
    // Each call makes a new identifier, so two exchange files do not share a name even for the
    // same document.
    EXPECT_NE(unnamed.substr(0, 35), name.substr(0, 35));
}

TEST_F(DesignerLauncher, AFileInTheWayMeansNoExchangeFolder) {
    const IString privateTemporary = ktOS::tempDirectory().string();
    // A plain file now occupies the folder's name, so the directory cannot be created there.
    st::writeFile(fs::path(utf8(privateTemporary)) / "KLV790407AITIFF", "a file");
    EXPECT_EQ(utf8(exchangeFolder()), "");
    // Without a folder the result is the bare file name, which callers must not mistake for a full
    // path.
    const std::string bare = utf8(exchangeFilePath(IString(u"/x/Dog.png")));
    EXPECT_EQ(bare.find('/'), std::string::npos);
    EXPECT_EQ(bare.substr(35), ".aicd_dcia.Dog.tiff");
    EXPECT_FALSE(clearExchangeFolder());
}

TEST_F(DesignerLauncher, ClearingRemovesTheTreeButNotWhatLinksPointAt) {
    const fs::path folder = utf8(exchangeFolder());
    st::writeFile(folder / "a.tiff", "a");
    st::writeFile(folder / "sub" / "deeper" / "b.tiff", "b");
    st::writeFile(dir / "outside" / "keep.tiff", "keep");
    // The link itself has to be removed without descending into it; following it would delete
    // keep.tiff outside the folder.
    fs::create_directory_symlink(dir / "outside", folder / "link");
    EXPECT_TRUE(clearExchangeFolder());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(dir / "outside" / "keep.tiff"));

    // The folder is made again when next needed.
    EXPECT_EQ(utf8(exchangeFolder()), folder.string());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(removeFolderTree(IString((dir / "missing").u16string().c_str())));
}
