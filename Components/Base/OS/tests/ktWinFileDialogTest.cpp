/*
 * Checks the file dialog wrapper against a platform that answers dialogs from a rules text and
 * logs what each was given. A test sets the rules, fills in a ktWinFileDialog, calls show with
 * true to open or false to save, and then compares the file name and the last log line. The rules
 * outlast a dialog, so the fixture clears them after each test.
 */
#include "Components/Base/OS/Win32/ktWinFileDialog.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "Components/Base/OS/tests/ktOSTestSupport.h"
#include "Components/Platform/Dialogs/FileDialogs.h"

using ktOSTest::text;
using ktString::IString;

TEST(ktWinFileDialog, FilterIndexFromTheExtension) {
    const IString filter(u"Images|*.tif;*.png|All|*.*||");
    struct Case {
        const char16_t* extension;
        int index;
    };
    // Case and the leading dot don't matter, and .tiff finds *.tif while the shorter .ti does not.
    // Indexes count from 1; 0 means no match, even though *.* is in the list.
    const Case cases[] = {
        {u".tiff", 1}, {u"tiff", 1}, {u".PNG", 1}, {u".Tif", 1},
        {u".gif", 0},  {u".ti", 0},  {u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ktOSTest::utf8(IString(c.extension)));
        EXPECT_EQ(ktWinFileDialog::filterIndexFor(filter, IString(c.extension)), c.index);
    }
    // The second pattern of a choice counts too: jpg stands behind *.png in choice 2.
    EXPECT_EQ(ktWinFileDialog::filterIndexFor(IString(u"A|*.bmp|B|*.png;*.jpg||"), IString(u"jpg")),
              2);
}

class ktWinFileDialogShow : public ktOSTest::ScratchDir {
protected:
    // This override replaces the base version, so it must call it to have the scratch folder
    // removed.
    void TearDown() override {
        platSetFileDialogRulesText("");
        ScratchDir::TearDown();
    }
    std::string lastLog() const {
        // An empty log gives an empty string, since back() on an empty container is undefined.
        auto log = platFileDialogLog();
        return log.empty() ? std::string() : log.back();
    }
};

TEST_F(ktWinFileDialogShow, ChosenPathAndWhatTheDialogWasGiven) {
    ktOSTest::writeFile(path("a.png"), "x");
    // One rule answers the open dialog by its title, the other a save dialog with any title. The
    // readonly: prefix is what makes readOnlyChosen true below.
    ASSERT_TRUE(platSetFileDialogRulesText("openfile \"Open Picture\" \"readonly:" + path("a.png") +
                                           "\"\nsavefile * copy\n"));
    ktWinFileDialog open(nullptr);
    open.setTitle(IString(u"Open Picture"));
    open.setFilter(IString(u"Images|*.tif;*.png|All|*.*||"));
    open.setFileName(IString(u"old.tiff"));
    open.setShowReadOnly(true);
    ASSERT_TRUE(open.show(true));
    EXPECT_EQ(ktOSTest::utf8(open.fileName()), path("a.png"));
    EXPECT_TRUE(open.readOnlyChosen());
    EXPECT_NE(lastLog().find("(filters: Images | All; index 1)"), std::string::npos)
        << "index 1 chosen from the name's extension: " << lastLog();

    // A save in the initial folder with the default extension; an empty
    // filter shows the one choice.
    ktWinFileDialog save(nullptr);
    // The rule answers just "copy", so the folder set here and the extension "tif" complete it to
    // copy.tif in the scratch folder.
    save.setInitialFolder(text(dir));
    save.setDefaultExtension(IString(u".tif"));
    EXPECT_EQ(std::u16string(save.defaultExtension().asWChar()), u"tif");
    ASSERT_TRUE(save.show(false));
    EXPECT_EQ(ktOSTest::utf8(save.fileName()), path("copy.tif"));
    EXPECT_NE(lastLog().find("\"Save As\" (filters: All Files (*.*); index 0)"), std::string::npos)
        << lastLog();
}

TEST_F(ktWinFileDialogShow, CancelAndRefusalsChangeNothing) {
    ASSERT_TRUE(platSetFileDialogRulesText("openfile * missing.png\nsavefile * exists.png\n"));
    ktOSTest::writeFile(path("exists.png"), "x");
    ktWinFileDialog dialog(nullptr);
    dialog.setInitialFolder(text(dir));
    dialog.setFileName(IString(u"keep.png"));
    EXPECT_FALSE(dialog.show(true)) << "opening a missing file is refused";
    EXPECT_NE(lastLog().find("the file does not exist"), std::string::npos) << lastLog();
    EXPECT_FALSE(dialog.show(false)) << "replacing needs confirmation";
    EXPECT_NE(lastLog().find("replacing it was not confirmed"), std::string::npos) << lastLog();
    // Both refusals must leave the suggested name as it was, not the name the rule answered.
    EXPECT_EQ(ktOSTest::utf8(dialog.fileName()), "keep.png");
    // Without rules nothing answers the dialog, and show gives false as for a cancel.
    platSetFileDialogRulesText("");
    EXPECT_FALSE(dialog.show(true));
    EXPECT_EQ(ktOSTest::utf8(dialog.fileName()), "keep.png");
}

TEST_F(ktWinFileDialogShow, LongSuggestedPathStartsInItsFolder) {
    std::string deep = dir;
    // Each pass adds 41 characters, a slash and a 40-letter folder name, so the path ends between
    // 300 and 340 characters while each single name stays short enough for the file system.
    while (deep.size() < 300)
        deep += "/" + std::string(40, 'd');
    // The suggested folder has to exist, and -p creates the whole chain in one call.
    ASSERT_EQ(std::system(("mkdir -p '" + deep + "'").c_str()), 0);
    ASSERT_TRUE(platSetFileDialogRulesText("savefile * \"new name.png\"\n"));
    ktWinFileDialog dialog(nullptr);
    dialog.setFileName(text(deep + "/old.png"));
    // The answer is relative: it lands in the suggested path's folder, which
    // is too long for the result buffer, so the dialog refuses it.
    EXPECT_FALSE(dialog.show(false));
    EXPECT_NE(lastLog().find("longer than the caller's buffer"), std::string::npos) << lastLog();
    EXPECT_EQ(ktOSTest::utf8(dialog.fileName()), deep + "/old.png");
}
