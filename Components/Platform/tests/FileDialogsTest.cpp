/*
 * Runs the open and save dialogs without a user: rules text set beforehand supplies the answers,
 * and with no rules the dialog is cancelled. A test sets the rules, fills in a Dialog, makes the
 * call and then looks at the returned fields, the extended error or the log. The rules and the log
 * belong to no single dialog, so each test sets its own rules before its first call.
 */
#include "Components/Platform/Dialogs/FileDialogs.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

// A dialog record with its buffers. ofn points into the same object, so a copied Dialog would
// still write to the buffers of the one it came from.
struct Dialog {
    char16_t file[260] = {};
    char16_t title[64] = {};
    OPENFILENAMEW ofn;
    std::u16string initial, defExt, caption;
    Dialog() {
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFile = file;
        ofn.nMaxFile = 260;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = 64;
    }
    std::string chosen() const { return platToUtf8(file); }
};

std::u16string w(const std::string& s) {
    return platToUtf16(s);
}

// Creates an empty file, or empties an existing one. A failed ASSERT leaves just this function;
// the calling test goes on.
void touch(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

} // namespace

TEST(FileDialogs, CancelByDefaultAndLogged) {
    ASSERT_TRUE(platSetFileDialogRulesText(""));
    platClearFileDialogLog();
    Dialog d;
    EXPECT_FALSE(GetOpenFileNameW(&d.ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "Cancel is not an error";
    EXPECT_FALSE(GetSaveFileNameW(&d.ofn));
    auto log = platFileDialogLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "open file dialog \"Open\": cancelled (default answer)");
    EXPECT_EQ(log[1], "save file dialog \"Save As\": cancelled (default answer)");

    // Pairs of name and pattern, each string ended by a null; the literal's own final null closes
    // the list. The index counts from 1, so 2 picks All.
    const char16_t filter[] = u"Images\0*.png;*.tif\0All\0*.*\0";
    d.ofn.lpstrFilter = filter;
    d.ofn.nFilterIndex = 2;
    EXPECT_FALSE(GetOpenFileNameW(&d.ofn));
    EXPECT_EQ(platFileDialogLog().back(),
              "open file dialog \"Open\" (filters: Images | All; index 2): cancelled (default "
              "answer)");
}

TEST(FileDialogs, RulesChooseAPathWithTheDialogsChecks) {
    const std::string dir = testing::TempDir() + "filedialogs";
    std::remove((dir + "/Picture.PNG").c_str());
    std::remove((dir + "/Exists.tif").c_str());
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
    touch(dir + "/Picture.PNG");
    touch(dir + "/Exists.tif");
    std::vector<std::string> errors;
    ASSERT_TRUE(
        platSetFileDialogRulesText("# open dialogs\n"
                                   "openfile \"Open Image\" Picture.PNG\n"
                                   "openfile \"Missing*\" nothere.png\n"
                                   "openfile \"Read only\" readonly:Picture.PNG\n"
                                   "messagebox * ok\n" // another kind: left to its own rules
                                   "savefile \"Save Copy\" Copy\n"
                                   "savefile \"Save Over\" Exists.tif\n"
                                   "savefile \"Save Over Confirmed\" \"" +
                                       dir +
                                       "/Exists.tif\"\n"
                                       "savefile \"No Folder\" /nonexistent/folder/a.png\n"
                                       "overwrite */exists.tif no\n"
                                       "overwrite * yes\n",
                                   &errors))
        << (errors.empty() ? "" : errors[0]);

    struct Case {
        const char* title;
        bool open;
        DWORD flags;
        bool ok;
        std::string chosen; // relative to dir when not absolute
    };
    // Copy becomes Copy.tiff through the default extension set below.
    const Case cases[] = {
        {"open image", true, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, true, "Picture.PNG"},
        {"Missing file", true, OFN_FILEMUSTEXIST, false, ""},
        {"Save Copy", false, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, true, "Copy.tiff"},
        {"Save Over", false, OFN_OVERWRITEPROMPT, false, ""},
        {"Save Over", false, 0, true, "Exists.tif"}, // no prompt asked for
        {"No Folder", false, OFN_PATHMUSTEXIST, false, ""},
    };
    const std::u16string initial = w(dir), ext = u"tiff";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Dialog d;
        std::u16string title = w(c.title);
        d.ofn.lpstrTitle = title.c_str();
        d.ofn.lpstrInitialDir = initial.c_str();
        d.ofn.lpstrDefExt = ext.c_str();
        d.ofn.Flags = c.flags;
        BOOL ok = c.open ? GetOpenFileNameW(&d.ofn) : GetSaveFileNameW(&d.ofn);
        EXPECT_EQ(ok != FALSE, c.ok);
        // A refused choice looks like Cancel to the caller: FALSE, with no extended error.
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        if (c.ok) {
            EXPECT_EQ(d.chosen(), dir + "/" + c.chosen);
            EXPECT_EQ(platToUtf8(d.title), c.chosen);
            EXPECT_EQ(d.file[d.ofn.nFileOffset], char16_t(c.chosen[0]));
        } else {
            EXPECT_EQ(d.file[0], 0) << "a refused answer changes nothing";
        }
    }
    // No Folder ran last, so the two Save Over cases stand second and third from the end.
    auto log = platFileDialogLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2],
              "save file dialog \"Save Over\": chose " + dir + "/Exists.tif (rule at rules:7)");
    EXPECT_EQ(log[log.size() - 3], "save file dialog \"Save Over\": refused " + dir +
                                       "/Exists.tif: replacing it was not confirmed (rule at "
                                       "rules:10) (rule at rules:7)");

    // A confirmed overwrite, and the read-only box.
    Dialog over;
    std::u16string t1 = u"Save Over Confirmed";
    over.ofn.lpstrTitle = t1.c_str();
    over.ofn.Flags = OFN_OVERWRITEPROMPT;
    platSetFileDialogRulesText("savefile \"Save Over Confirmed\" \"" + dir +
                               "/Exists.tif\"\noverwrite * yes\n"
                               "openfile \"Read only\" \"readonly:" +
                               dir + "/Picture.PNG\"\n");
    EXPECT_TRUE(GetSaveFileNameW(&over.ofn));
    Dialog ro;
    std::u16string t2 = u"Read only";
    ro.ofn.lpstrTitle = t2.c_str();
    ro.ofn.Flags = OFN_FILEMUSTEXIST;
    ASSERT_TRUE(GetOpenFileNameW(&ro.ofn));
    EXPECT_TRUE(ro.ofn.Flags & OFN_READONLY);
    EXPECT_EQ(ro.ofn.nFileExtension, ro.ofn.nFileOffset + 8) << "after \"Picture.\"";
}

TEST(FileDialogs, BufferTooSmallAndBadRules) {
    platSetFileDialogRulesText("openfile * /tmp/a-rather-long-name.png\n");
    Dialog d;
    d.ofn.nMaxFile = 8;
    EXPECT_FALSE(GetOpenFileNameW(&d.ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // The path has 27 characters; the first element of the buffer returns the size needed with the
    // terminator, 28.
    EXPECT_EQ(d.file[0], char16_t(std::string("/tmp/a-rather-long-name.png").size() + 1));
    d.ofn.lStructSize = 88; // the size of another platform's record
    EXPECT_FALSE(GetOpenFileNameW(&d.ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);

    std::vector<std::string> errors;
    // Each line fails for its own reason: no answer, an answer other than yes or no, an unclosed
    // quote. Reading goes on past a bad line, hence three errors.
    EXPECT_FALSE(
        platSetFileDialogRulesText("openfile *\noverwrite * maybe\nsavefile \"x y\n", &errors));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "rules:1: expected <kind> <pattern> <answer>");
}
