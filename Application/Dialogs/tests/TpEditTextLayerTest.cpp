/*
 * Drives the text layer dialog headless and checks that three things agree: the style the
 * controller keeps as preferences, what the dialog's edit, lists and swatch show, and the
 * LayerTextObj handed back. Tests that open the dialog go through run(), which installs an idle
 * hook; the hook works the open dialog with window messages and then sends the button command that
 * ends it. Control contents can be queried only while the dialog is open, so callbacks check them
 * in place or copy them to locals for later. The controller's style carries over from one call to
 * the next, which is why SetUp resets it and the order of setters and run() matters.
 */
#include "Application/Dialogs/TpEditTextLayerController.h"
#include "Application/Dialogs/Win32/TpWinEditTextLayerDialog.h"

#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Starts a test from reset preferences and leaves neither a dialog hook nor canned answers behind
// for the next one.
class EditTextLayerTest : public testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp here, so the controller stays null and the test body does
        // not run. TearDown still runs, which works because it touches only the platform hooks and
        // not the controller.
        if (std::string(platWindowBackendName()) != "headless")
            GTEST_SKIP() << "driven headless; the program test shows it on a display";
        platSetProgramFileName(KT_PROGRAM_FILE);
        controller = getEditTextLayerController();
        // Flag 8 brings the default style back, as the reset test below shows. Without it a size
        // or colour set by an earlier test could show up in this one.
        notifyPreferenceReset(8);
    }
    void TearDown() override {
        // The hook captures the arguments of run() by reference, so it must not stay installed for
        // a dialog opened by something else.
        platSetDialogIdleHook(nullptr);
        platSetAutoAnswerRulesText("");
    }

    // Runs the dialog on the holder; `drive` acts in it, then ends it with
    // the button.
    bool run(ResourceRef<LayerTextObj>& holder, int button,
             const std::function<void(HWND)>& drive) {
        // The hook has to be in place before editTextLayer is called, because that call comes back
        // only once the dialog has ended. The id check fails the test if a different dialog goes
        // idle. The button command is sent last, so the callback still finds live controls.
        platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
            EXPECT_EQ(id, 2509u);
            if (drive)
                drive(dialog);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        });
        // The holder is both input and output: empty asks for a new text, filled edits that text.
        // After IDOK it holds a new object and the result is true; after IDCANCEL the result is
        // false and the holder is unchanged.
        return controller->editTextLayer(holder);
    }

    // Not owned by the fixture, and null when SetUp skipped.
    TpEditTextLayerController* controller = nullptr;
};

// Reads the selected row, not the text in the field; the two can differ when a size is not in the
// list. The marker stands for no selection, which is also what a selection of mixed formats gives.
std::u16string selectedText(HWND dialog, int id) {
    HWND list = GetDlgItem(dialog, id);
    const LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR)
        return u"<none>";
    // CB_GETLBTEXT takes no buffer length, so a row must fit in 127 characters plus the
    // terminator.
    WCHAR text[128] = {};
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    return text;
}

// Selects the characters from `from` up to but not including `to`, then reads their format. The
// selection stays afterwards, so tests also call this just to choose what the next button acts on.
// In the result, a bit set in dwMask means that attribute is the same over the whole selection.
CHARFORMATW formatOf(HWND dialog, LONG from, LONG to) {
    HWND edit = GetDlgItem(dialog, TpWinEditTextLayerDialog::kText);
    CHARRANGE range{from, to};
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMATW cf;
    SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    return cf;
}

// Sends one WM_CHAR per UTF-16 unit, so the text goes through the edit's typing path, takes the
// current typing format and replaces whatever is selected.
void typeText(HWND dialog, const std::u16string& text) {
    HWND edit = GetDlgItem(dialog, TpWinEditTextLayerDialog::kText);
    for (char16_t c : text)
        SendMessageW(edit, WM_CHAR, c, 0);
}

// Builds "ab" at size 20 followed by "cd" in the given style, so a test can tell the last run from
// the first. The scale of 2 by 3, rotation 0.5 and position 40, 50 are there to be recognised
// after an edit. The font name must fit fontName with its terminator, as strcpy does not check.
LayerTextObj* textWithLastRun(const char* font, float size, ktColor color, bool bold) {
    TextRunStyle styles[2];
    std::strcpy(styles[1].fontName, font);
    styles[1].size = size;
    styles[1].color = color;
    styles[1].bold = bold ? 1 : 0;
    styles[0].size = 20;
    char first[] = "ab";
    char second[] = "cd";
    char* texts[2] = {first, second};
    const float position[2] = {40, 50};
    return new LayerTextObj(texts, styles, 2, 2.0f, 3.0f, 0.5f, position);
}

} // namespace

TEST_F(EditTextLayerTest, ResetRestoresTheStyleOnlyForAllPreferences) {
    // Read straight after the reset in SetUp, so this is the default family, whatever it is called
    // on this machine.
    const ktString::IString family = controller->getFontFamily();
    EXPECT_FALSE(family.isEmpty());
    struct Case {
        int32_t flags;
        bool restored;
    } cases[] = {{1, false}, {2, false}, {8, true}, {15, true}};
    // The style is set again in each case, since a restoring case wipes it. Bit 8 decides: 15 is 1
    // + 2 + 4 + 8 and restores, while 1 and 2 leave size 12 and the rest alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        controller->setFontFamily(u"Liberation Serif");
        controller->setFontSize(12);
        controller->setColor(ktColor(1, 0, 0, 1));
        controller->setBold(true);
        controller->setItalic(true);
        controller->setUnderlined(true);
        controller->setStruckOut(true);
        notifyPreferenceReset(c.flags);
        // Compares the comparison itself, so a case fails both when a reset is missed and when one
        // happens wrongly. It needs a default family other than Liberation Serif.
        EXPECT_EQ(controller->getFontFamily() == family, c.restored);
        EXPECT_EQ(controller->getFontSize(), c.restored ? 36.0f : 12.0f);
        EXPECT_EQ(controller->getColor().red, c.restored ? 0.0f : 1.0f);
        EXPECT_EQ(controller->getColor().alpha, 1.0f);
        EXPECT_EQ(controller->isBold(), !c.restored);
        EXPECT_EQ(controller->isItalic(), !c.restored);
        EXPECT_EQ(controller->isUnderlined(), !c.restored);
        EXPECT_EQ(controller->isStruckOut(), !c.restored);
    }
}

TEST_F(EditTextLayerTest, EnumerationKeepsScalableFamiliesOnceWithoutVerticalFaces) {
    auto face = [](const char16_t* family, const char16_t* full) {
        ENUMLOGFONTEXW f;
        std::u16string(family).copy(f.elfLogFont.lfFaceName, LF_FACESIZE - 1);
        std::u16string(full).copy(f.elfFullName, LF_FULLFACESIZE - 1);
        return f;
    };
    // Shared by the cases, so their order matters: the Bold face is refused because its family was
    // already added by the case before it.
    std::vector<ktString::IString> names;
    struct Case {
        const char16_t* family;
        const char16_t* full;
        DWORD type;
        bool kept;
    } cases[] = {
        {u"Liberation Sans", u"Liberation Sans", TRUETYPE_FONTTYPE, true},
        {u"Liberation Sans", u"Liberation Sans Bold", TRUETYPE_FONTTYPE, false},
        {u"@Mincho", u"@Mincho", TRUETYPE_FONTTYPE, false},
        {u"Fixed", u"Fixed", 1 /* raster */, false},
        {u"DejaVu Serif", u"DejaVu Serif", TRUETYPE_FONTTYPE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platToUtf8(c.full));
        EXPECT_EQ(
            TpEditTextLayerController::addEnumeratedFont(names, face(c.family, c.full), c.type),
            c.kept);
    }
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[0] == ktString::IString(u"Liberation Sans"));
    EXPECT_TRUE(names[1] == ktString::IString(u"DejaVu Serif"));
    // Without a main window nothing is enumerated and the default stands in.
    LOGFONTW any;
    EXPECT_TRUE(controller->enumerateFonts(any).empty());
    EXPECT_TRUE(controller->resolveFontName(u"No Such Face") == controller->defaultFontName());
    EXPECT_FALSE(controller->installedFontFamilies().empty());
}

// A new text starts empty in the preference style; OK hands back the typed
// text and writes the last run's style to the preferences, except bold
// and colour; the new-text position moves once a dialog ran.
TEST_F(EditTextLayerTest, NewTextTakesThePreferenceStyleAndOkWritesItBack) {
    controller->setFontSize(48);
    controller->setBold(true);
    controller->setColor(ktColor(0, 0, 1, 1));
    // An empty holder makes the dialog start a new text.
    ResourceRef<LayerTextObj> holder;
    std::u16string fontShown, sizeShown;
    const bool ok = run(holder, IDOK, [&](HWND dialog) {
        EXPECT_EQ(GetWindowTextLengthW(GetDlgItem(dialog, TpWinEditTextLayerDialog::kText)), 0);
        fontShown = selectedText(dialog, TpWinEditTextLayerDialog::kFontList);
        sizeShown = selectedText(dialog, TpWinEditTextLayerDialog::kSizeList);
        typeText(dialog, u"Hello");
        const CHARFORMATW typed = formatOf(dialog, 0, 5);
        // The edit measures height in twips, 20 to a point, so size 48 reads back as 48 * 20 =
        // 960.
        EXPECT_EQ(typed.yHeight, 960);
        EXPECT_EQ(typed.dwEffects & CFE_BOLD, CFE_BOLD);
        EXPECT_EQ(typed.crTextColor, RGB(0, 0, 255));
        // Italic on "ell" by its button.
        formatOf(dialog, 1, 4);
        // The button acts on the selection just made, characters 1 to 4, and leaves "H" and "o"
        // upright.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(TpWinEditTextLayerDialog::kItalic, BN_CLICKED),
                     0);
        // The last letter turns italic as well and then loses bold. It now differs from "ell" only
        // in weight, which is enough to make it a run of its own.
        formatOf(dialog, 4, 5);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(TpWinEditTextLayerDialog::kItalic, BN_CLICKED),
                     0);
        // The last run loses bold: the preference must not follow it.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(TpWinEditTextLayerDialog::kBold, BN_CLICKED),
                     0);
    });
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ktString::IString(fontShown.c_str()) == controller->getFontFamily());
    EXPECT_EQ(sizeShown, u"48");
    ASSERT_TRUE(holder);
    // A run ends where the style changes: "H" is bold, "ell" bold italic and "o" italic only.
    ASSERT_EQ(holder->runCount, 3);
    EXPECT_STREQ(holder->getText(0), "H");
    EXPECT_STREQ(holder->getText(1), "ell");
    EXPECT_STREQ(holder->getText(2), "o");
    EXPECT_EQ(holder->getRunStyle(1)->italic, 1);
    EXPECT_EQ(holder->getRunStyle(1)->bold, 1);
    EXPECT_EQ(holder->getRunStyle(2)->bold, 0);
    EXPECT_EQ(holder->getRunStyle(2)->size, 48.0f);
    // Italic was off before the dialog, so this can only come from the last run, "o".
    EXPECT_TRUE(controller->isItalic());
    EXPECT_TRUE(controller->isBold()); // never written by the dialog
    EXPECT_EQ(controller->getColor().blue, 1.0f);
    float x = 0, y = 0;
    controller->getNewTextPosition(x, y);
    EXPECT_EQ(x, 500.0f);
    EXPECT_EQ(y, 500.0f);
}

// Editing a text: the lists and swatch show its last run; Cancel keeps the
// very object; OK keeps its placement.
TEST_F(EditTextLayerTest, EditShowsTheLastRunAndKeepsPlacement) {
    ResourceRef<LayerTextObj> holder(textWithLastRun("Arial", 72, ktColor(1, 0, 0, 1), false));
    // Kept only to compare identity and never dereferenced, because the second run puts another
    // object in the holder.
    LayerTextObj* before = holder.get();
    std::u16string fontShown, sizeShown;
    COLORREF swatch = 0;
    EXPECT_FALSE(run(holder, IDCANCEL, [&](HWND dialog) {
        fontShown = selectedText(dialog, TpWinEditTextLayerDialog::kFontList);
        sizeShown = selectedText(dialog, TpWinEditTextLayerDialog::kSizeList);
        auto* d = static_cast<TpWinEditTextLayerDialog*>(TpWin32Dialog::dialogFromHandle(dialog));
        swatch = d->swatchColor();
        WCHAR text[16] = {};
        GetWindowTextW(GetDlgItem(dialog, TpWinEditTextLayerDialog::kText), text, 16);
        EXPECT_EQ(std::u16string(text), u"abcd");
    }));
    EXPECT_EQ(holder.get(), before);
    // "Arial" is no installed family here; the family it resolves to is.
    EXPECT_TRUE(ktString::IString(fontShown.c_str()) == controller->resolveFontName(u"Arial"));
    EXPECT_EQ(sizeShown, u"72");
    EXPECT_EQ(swatch, RGB(255, 0, 0));

    // With no callback the dialog is confirmed untouched, and OK still builds a new object instead
    // of handing back the old one.
    ASSERT_TRUE(run(holder, IDOK, nullptr));
    ASSERT_NE(holder.get(), before);
    float sx = 0, sy = 0;
    holder->getScale(&sx, &sy);
    EXPECT_EQ(sx, 2.0f);
    EXPECT_EQ(sy, 3.0f);
    EXPECT_EQ(holder->getRotation(), 0.5f);
    EXPECT_EQ(holder->positionX, 40.0f);
    // The two runs pass through the edit without merging, and each keeps its own size.
    ASSERT_EQ(holder->runCount, 2);
    EXPECT_EQ(holder->getRunStyle(1)->size, 72.0f);
    EXPECT_EQ(holder->getRunStyle(0)->size, 20.0f);
}

// The size field shows the whole size, whether or not the list offers it;
// a size the list offers is also its selected row.
TEST_F(EditTextLayerTest, SizeFieldShowsTheSizeAndSelectsItsRow) {
    // The size is cut to a whole number, not rounded: 14.9 shows as 14 and selects that row. For 7
    // and 30 the field is filled but no row is selected.
    struct Case {
        float size;
        const char16_t* field;
        const char16_t* row;
    } cases[] = {{7, u"7", u"<none>"},
                 {30, u"30", u"<none>"},
                 {14.9f, u"14", u"14"},
                 {36, u"36", u"36"},
                 {288, u"288", u"288"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        controller->setFontSize(c.size);
        ResourceRef<LayerTextObj> holder;
        std::u16string field, row;
        // Cancel keeps the dialog from writing a style back to the preferences.
        run(holder, IDCANCEL, [&](HWND dialog) {
            WCHAR text[32] = {};
            // The window text of the combo box is its field, while selectedText reads the list
            // row.
            GetWindowTextW(GetDlgItem(dialog, TpWinEditTextLayerDialog::kSizeList), text, 32);
            field = text;
            row = selectedText(dialog, TpWinEditTextLayerDialog::kSizeList);
        });
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(row, c.row);
    }
}

// The lists follow the selection; B on a partly bold selection makes all
// of it bold; a colour chosen goes to the swatch and the selection.
TEST_F(EditTextLayerTest, ListsButtonsAndSwatchFollowTheSelection) {
    // Answers the colour chooser with green, so the swatch click below finishes unattended.
    // TearDown removes the rule.
    ASSERT_TRUE(platSetAutoAnswerRulesText("colorchooser * 00ff00\n"));
    ResourceRef<LayerTextObj> holder;
    run(holder, IDOK, [&](HWND dialog) {
        typeText(dialog, u"abcd");
        HWND edit = GetDlgItem(dialog, TpWinEditTextLayerDialog::kText);
        CHARFORMATW serif;
        // Only the attributes named in the mask are applied, so the colour of "ab" stays as it
        // was. The height 480 is size 24 in twips.
        serif.dwMask = CFM_FACE | CFM_BOLD | CFM_SIZE;
        serif.dwEffects = CFE_BOLD;
        serif.yHeight = 480;
        std::u16string(u"Liberation Serif").copy(serif.szFaceName, 31);
        formatOf(dialog, 0, 2);
        SendMessageW(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&serif));
        formatOf(dialog, 0, 2);
        EXPECT_EQ(selectedText(dialog, TpWinEditTextLayerDialog::kFontList), u"Liberation Serif");
        EXPECT_EQ(selectedText(dialog, TpWinEditTextLayerDialog::kSizeList), u"24");
        // Selects "bc": "b" is Liberation Serif 24 and "c" still has the default style, so neither
        // list has a single value to show.
        formatOf(dialog, 1, 3);
        EXPECT_EQ(selectedText(dialog, TpWinEditTextLayerDialog::kFontList), u"<none>");
        EXPECT_EQ(selectedText(dialog, TpWinEditTextLayerDialog::kSizeList), u"<none>");
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(TpWinEditTextLayerDialog::kBold, BN_CLICKED),
                     0);
        EXPECT_EQ(formatOf(dialog, 0, 4).dwEffects & CFE_BOLD, 0u); // "d" was never bold
        // The check above widened the selection to the whole text. Selecting "bc" again reads its
        // format and also gives the swatch click below the right characters to colour.
        const CHARFORMATW middle = formatOf(dialog, 1, 3);
        // The mask bit shows that bold is uniform over "bc"; the effect bit then says that it is
        // on.
        EXPECT_EQ(middle.dwMask & CFM_BOLD, CFM_BOLD);
        EXPECT_EQ(middle.dwEffects & CFE_BOLD, CFE_BOLD);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(TpWinEditTextLayerDialog::kSwatch, 0), 0);
        auto* d = static_cast<TpWinEditTextLayerDialog*>(TpWin32Dialog::dialogFromHandle(dialog));
        EXPECT_EQ(d->swatchColor(), RGB(0, 255, 0));
        EXPECT_EQ(formatOf(dialog, 1, 3).crTextColor, RGB(0, 255, 0));
        // Starts zeroed, so the minimum size can only have been filled in by the dialog's answer
        // to the message.
        MINMAXINFO info{};
        SendMessageW(dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.ptMinTrackSize.x, 438);
        EXPECT_EQ(info.ptMinTrackSize.y, 314);
    });
    ASSERT_TRUE(holder);
    // The chosen colour is also remembered in the first custom slot, which can be read after the
    // dialog has ended.
    EXPECT_EQ(TpWinEditTextLayerDialog::customColors()[0], RGB(0, 255, 0));
}
