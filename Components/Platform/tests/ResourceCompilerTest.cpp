/*
 * Checks the resource compiler at two levels: source text handed straight to the dialog, menu and
 * accelerator compilers, and manifests turned into a pack on disk. The error tables fix the file
 * name, the line number and the first words of a message but leave its tail free. The manifest
 * tests write their own inputs into a per-process folder. The last test goes full circle and reads
 * the finished pack back through LoadLibraryExW and FindResourceW.
 */
#include "Components/Platform/Resources/ResourceCompiler.h"

#include "Components/Platform/Resources/Resources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace PlatResourceCompiler;

namespace {

// One folder per process: shards of this binary run at the same time.
std::string tempDir(const std::string& name) {
    // The result of mkdir is not looked at, so asking twice for the same name in one process
    // returns the folder that already exists.
    std::string dir = testing::TempDir() + "/" + name + "-" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

void writeFile(const std::string& path, const std::string& text) {
    // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
    // caller goes on. Opening it also empties an existing file, which lets one manifest path serve
    // several cases in turn.
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(ResourceCompiler, ErrorsNameTheFileAndLine) {
    struct Case {
        const char* source;
        const char* error;
    } dialogs[] = {
        {"control Button 1 \"OK\" 0 0 10 10", "a.dlg:1: a dialog file starts with"},
        {"dialog 5 \"A\" 10\n", "a.dlg:1: expected: dialog"},
        {"dialog 5 \"A\" 10 10\nstyle WS_FOO\n", "a.dlg:2: unknown style WS_FOO"},
        {"dialog 5 \"A\" 10 10\nstyle WS_POPUP |\n", "a.dlg:2: a style is missing"},
        {"dialog 5 \"A\" 10 10\n\ncontrol Button x \"OK\" 0 0 1 1\n", "a.dlg:3: expected: control"},
        {"dialog 5 \"A\" 10 10\ncontrol Button 1 \"OK 0 0 1 1\n", "a.dlg:2: unterminated quoted"},
        {"dialog 5 \"A\" 10 10\ndialog 6 \"B\" 10 10\n", "a.dlg:2: one dialog per file"},
        {"dialog 5 \"A\" 10 40000\n", "a.dlg:1: expected: dialog"},
        {"# nothing\n", "a.dlg: the file holds no dialog"},
    };
    for (const Case& c : dialogs) {
        SCOPED_TRACE(c.source);
        PlatTemplates::Dialog d;
        std::string error;
        EXPECT_FALSE(compileDialog(c.source, "a.dlg", &d, &error));
        // With a start position of 0, rfind can match only at the very beginning, so 0 means that
        // the message starts with the expected text and anything else comes back as npos.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    Case menus[] = {
        {"popup \"A\"\n", "m.menu:1: a menu file starts with"},
        {"menu M\npopup \"A\"\nitem \"B\" 1\n", "m.menu:2: popup without \"end\""},
        {"menu M\nend\n", "m.menu:2: \"end\" without a popup"},
        {"menu M\npopup \"A\"\nend\n", "m.menu:3: an empty popup"},
        {"menu M\nitem \"B\" 1 bold\n", "m.menu:2: unknown menu option bold"},
        {"menu M\n", "m.menu: an empty menu"},
    };
    for (const Case& c : menus) {
        SCOPED_TRACE(c.source);
        Name name;
        std::vector<PlatTemplates::MenuItem> items;
        std::string error;
        EXPECT_FALSE(compileMenu(c.source, "m.menu", &name, &items, &error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    Case accelerators[] = {
        {"key \"N\" 1\n", "k.acc:1: an accelerator file starts with"},
        {"accelerators A\nkey \"NN\" 1\n", "k.acc:2: a quoted key is one letter"},
        {"accelerators A\nkey F99 1\n", "k.acc:2: unknown key F99"},
        {"accelerators A\nkey \"N\" 1 hyper\n", "k.acc:2: unknown modifier hyper"},
        {"accelerators A\nchar \"ab\" 1\n", "k.acc:2: expected: char"},
    };
    for (const Case& c : accelerators) {
        SCOPED_TRACE(c.source);
        Name name;
        std::vector<PlatTemplates::Accelerator> entries;
        std::string error;
        EXPECT_FALSE(compileAccelerators(c.source, "k.acc", &name, &entries, &error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

TEST(ResourceCompiler, NamesOfDigitsAreIdentifiers) {
    // A name becomes an identifier only if it is digits throughout and fits in 16 bits: 131 does,
    // 70000 is past 65535, and 12a has a letter, so the last two stay text names.
    Name n = nameFrom("131");
    EXPECT_TRUE(n.isId);
    EXPECT_EQ(n.id, 131u);
    EXPECT_FALSE(nameFrom("IDR_MENU").isId);
    EXPECT_FALSE(nameFrom("70000").isId);
    EXPECT_FALSE(nameFrom("12a").isId);
}

TEST(ResourceCompiler, ManifestProblemsStopThePack) {
    std::string dir = tempDir("compiler-manifest");
    writeFile(dir + "/a.txt", "a");
    struct Case {
        const char* manifest;
        const char* error;
    } cases[] = {
        {"data missing.txt\n", "pack.manifest:1: no file missing.txt"},
        {"data a.txt\ndata A.TXT a.txt\n", "pack.manifest:2: the resource A.TXT of type DATA is "
                                           "defined twice"},
        {"picture a.txt\n", "pack.manifest:1: unknown or incomplete manifest line"},
        {"cursor c a.txt x 1\n", "pack.manifest:1: expected: cursor"},
    };
    // The second case defines a.txt and A.TXT under one type. Lookup ignores case, so the two
    // would be the same resource.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest);
        writeFile(dir + "/pack.manifest", c.manifest);
        std::string error;
        std::string out = dir + "/out.pack";
        // Takes away a pack from an earlier run, which would otherwise make the stat check below
        // fail for the wrong reason.
        std::remove(out.c_str());
        EXPECT_FALSE(compilePack(dir + "/pack.manifest", out, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        struct stat st;
        EXPECT_NE(::stat(out.c_str(), &st), 0) << "no pack is left behind";
    }
}

TEST(ResourceCompiler, PackWrittenAtRunTimeLoads) {
    std::string dir = tempDir("compiler-runtime");
    writeFile(dir + "/Hello.txt", "hello");
    writeFile(dir + "/empty.bin", "");
    // The three lines cover a pattern, a numeric type and name with an empty file, and a pattern
    // that matches nothing. The last is no error, unlike a plain file name that does not exist.
    writeFile(dir + "/pack.manifest", "data *.txt\nraw 10 7 empty.bin\ndata nomatch/*.png\n");
    std::string error;
    std::vector<std::string> inputs;
    ASSERT_TRUE(compilePack(dir + "/pack.manifest", dir + "/out.pack", &error, &inputs)) << error;
    EXPECT_EQ(inputs.size(), 3u);
    std::u16string path = platToUtf16(dir + "/out.pack");
    HMODULE m = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(m, nullptr);
    HRSRC r = FindResourceW(m, u"hello.TXT", u"DATA");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(LockResource(LoadResource(m, r))),
                          SizeofResource(m, r)),
              "hello");
    // An empty file still becomes a resource. Its handle is not null and its size is 0, so a
    // caller must tell "missing" from "empty" by the handle and not by the size.
    HRSRC empty = FindResourceW(m, MAKEINTRESOURCEW(7), RT_RCDATA);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SizeofResource(m, empty), 0u);
    EXPECT_TRUE(FreeLibrary(m));
}
