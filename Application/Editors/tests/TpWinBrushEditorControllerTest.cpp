/*
 * Drives the brush editor window on the headless backend, with a fake port in place of the
 * program's brushes. A fixture test loads a record into the port, lets the controller bring it
 * into the dialog, and then checks the child windows: which page and groups show, slider ranges
 * and ticks, field texts. Edits go the other way, from clicks or sent notifications through the
 * controller into the port's record. Loading must come first, since the page shown depends on the
 * record. The proposed export name is tested without a window.
 */
#include "Application/Editors/Win32/TpWinBrushEditorController.h"

#include "Application/BrushTool/Model/BrushLabels.h"
#include "Application/Editors/Win32/TpWin32BrushEditorDialog.h"
#include "Application/Editors/tests/BrushEditorFakePort.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using BrushEditorTest::FakeBrushEditorPort;
using ktString::IString;
using Dialog = TpWin32BrushEditorDialog;

namespace {

// Asks for slider 0, 1 and 2 in turn until metaParameterSlider refuses one, so the index tried
// doubles as the count and the result is 0 to 3. A type with sliders 0 and 1 gives 2.
int metaSliderCount(int32_t mediaType) {
    IString label;
    int count = 0;
    while (count < 3 && metaParameterSlider(mediaType, count, label))
        ++count;
    return count;
}

// The first media type with that many meta sliders; -1 when none has.
int32_t mediaTypeWithSliders(int count) {
    for (int32_t type = 0; type < 23; ++type)
        if (type < 14 || type > 17) // not a nuvex tip: no colourless group
            if (metaSliderCount(type) == count)
                return type;
    return -1;
}

// Looks at the window's own WS_VISIBLE bit, unlike IsWindowVisible, which also needs the parents
// to be visible. A null window counts as not shown, so a missing page item reads as hidden.
bool shows(HWND window) {
    return window && (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

int heightOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r.bottom - r.top;
}

std::u16string textOf(HWND window) {
    WCHAR text[128] = {};
    GetWindowTextW(window, text, 128);
    return text;
}

void deliverBrushEditorInput() {
    MSG msg;
    // The limit ends the loop even if handling messages keeps producing new ones. A message that
    // the modeless dialog code has taken must not be dispatched a second time.
    for (int guard = 0; guard < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
        if (TpWin32Dialog::isModelessDialogMessage(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Takes screen coordinates. Delivering the queue at the end lets the click's handlers run before
// the caller checks anything.
void clickScreen(POINT p) {
    platInjectMouseMove(p.x, p.y);
    platInjectMouseButton(1, true, p.x, p.y);
    platInjectMouseButton(1, false, p.x, p.y);
    deliverBrushEditorInput();
}

class BrushEditorWindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(platWindowBackendName()) != "headless")
            GTEST_SKIP() << "driven headless; the program test shows it on a display";
        platSetProgramFileName(KT_PROGRAM_FILE);
        owner_ = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 900, 700, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
        editor_ = std::make_unique<TpWinBrushEditorController>(&port_);
        ASSERT_TRUE(editor_->attachToWindow(owner_));
        dialog_ = editor_->dialog();
        ASSERT_NE(dialog_->getHwnd(), nullptr);
    }
    void TearDown() override {
        // The editor goes first, because DestroyWindow on the owner also destroys any windows it
        // owns. owner_ is still null when SetUp skipped.
        editor_.reset();
        if (owner_)
            DestroyWindow(owner_);
    }

    /// Makes the record the current brush and shows it in the editor.
    void load(const TpBrushParameters& record) {
        // Slot 1 gets the record both as the brush and as its factory state, so the two start
        // equal. The port must be filled before loadFromCurrentBrush, and the queue is emptied
        // last so that checks see the settled window.
        port_.records[1] = record;
        port_.factory[1] = record;
        port_.current = 1;
        editor_->loadFromCurrentBrush();
        editor_->reloadControls(true);
        editor_->show();
        deliverBrushEditorInput();
    }
    static TpBrushParameters ordinary(int32_t mediaType) {
        TpBrushParameters p;
        p.mediaType = mediaType;
        p.paintOpacity = 1.0f;
        return p;
    }
    // A paintOpacity of 0 gives the eraser case, whose page has no colour section.
    static TpBrushParameters custom(float paintOpacity) {
        TpBrushParameters p;
        p.mediaType = TpBrushEditorController::kMediaCustom;
        p.paintOpacity = paintOpacity;
        p.maxRadius = 10.0f;
        p.minRadius = 2.0f;
        p.maxOpacity = 1.0f;
        p.minOpacity = 0.5f;
        return p;
    }
    HWND pageItem(Dialog::Page page, int id) const {
        return dialog_->page(page) ? dialog_->page(page)->getItem(id) : nullptr;
    }

    FakeBrushEditorPort port_;
    HWND owner_ = nullptr;
    std::unique_ptr<TpWinBrushEditorController> editor_;
    Dialog* dialog_ = nullptr;
};

} // namespace

TEST_F(BrushEditorWindowTest, PagesAndSliderGroupsFollowTheKindOfBrush) {
    const int32_t three = mediaTypeWithSliders(3);
    const int32_t two = mediaTypeWithSliders(2);
    ASSERT_GE(three, 0);
    ASSERT_GE(two, 0);
    struct Case {
        const char* what;
        TpBrushParameters record;
        Dialog::Page page;
        int groups;       ///< meta groups shown
        bool colorHeader; ///< the custom page's "Brush Color" section
    };
    const Case cases[] = {
        {"three sliders", ordinary(three), Dialog::ParameterPage, 3, false},
        {"two sliders", ordinary(two), Dialog::ParameterPage, 2, false},
        {"custom brush", custom(1.0f), Dialog::CustomPage, 0, true},
        {"custom eraser", custom(0.0f), Dialog::CustomPage, 0, false},
    };
    int heightThree = 0, heightTwo = 0;
    // One editor goes through the cases in turn, so the change from the parameter page to the
    // custom page also tests that the former page is hidden again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.record);
        EXPECT_EQ(dialog_->currentPage(), dialog_->page(c.page));
        EXPECT_TRUE(shows(dialog_->page(c.page)->getHwnd()));
        const Dialog::Page other =
            c.page == Dialog::ParameterPage ? Dialog::CustomPage : Dialog::ParameterPage;
        EXPECT_FALSE(shows(dialog_->page(other)->getHwnd()));
        // Export is offered for custom brushes only.
        EXPECT_EQ(shows(dialog_->getItem(1171)), c.page == Dialog::CustomPage);
        if (c.page == Dialog::ParameterPage) {
            // Group i has its own item at 1004 + 3 * i and its slider at 1006 + 3 * i, and the two
            // must show or hide together: with two groups, 1010 and 1012 stay hidden.
            const int groups[] = {1004, 1007, 1010};
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(shows(pageItem(Dialog::ParameterPage, groups[i])), i < c.groups) << i;
                EXPECT_EQ(shows(pageItem(Dialog::ParameterPage, 1006 + 3 * i)), i < c.groups);
            }
            EXPECT_FALSE(shows(pageItem(Dialog::ParameterPage, 1016))) << "no colourless group";
            (c.groups == 3 ? heightThree : heightTwo) = heightOf(dialog_->getHwnd());
        } else {
            EXPECT_EQ(shows(pageItem(Dialog::CustomPage, 2029)), c.colorHeader);
            // The size section opens expanded, the others closed.
            EXPECT_TRUE(shows(dialog_->page(Dialog::SizeOpacityPage)->getHwnd()));
            EXPECT_FALSE(shows(dialog_->page(Dialog::AdvancedPage)->getHwnd()));
        }
        // The buttons stay below the page.
        RECT page, button;
        GetWindowRect(dialog_->page(c.page)->getHwnd(), &page);
        GetWindowRect(dialog_->getItem(IDCANCEL), &button);
        EXPECT_GE(button.top, page.bottom);
    }
    // One group and its gap less: the step from one group's top to the
    // next.
    RECT first, second;
    // The last case left the parameter page hidden, but a hidden window keeps its rectangle, so
    // the groups can still be measured.
    GetWindowRect(pageItem(Dialog::ParameterPage, 1004), &first);
    GetWindowRect(pageItem(Dialog::ParameterPage, 1007), &second);
    EXPECT_EQ(heightThree - heightTwo, second.top - first.top);
}

TEST_F(BrushEditorWindowTest, SliderRangesAndTicksComeFromTheValueUnits) {
    load(custom(1.0f));
    struct Case {
        Dialog::Row row;
        int min, max;
        // The inner ticks are multiples of the quarter rounded down: 2550 / 4 gives 637, then 2 *
        // 637 = 1274 and 3 * 637 = 1911, not the exact half 1275.
        int ticks[3];
    };
    // Positions are value / unit; a minimum below 2 counts as 0 for the
    // three ticks at the quarters.
    const Case cases[] = {
        {Dialog::MaxRadiusRow, 1, 2550, {637, 1274, 1911}},
        {Dialog::MinOpacityRow, 1, 100, {25, 50, 75}},
        {Dialog::AngleRow, 0, 360, {90, 180, 270}},
        {Dialog::SpacingRow, 1, 100, {25, 50, 75}},
        {Dialog::HueJitterRow, 0, 1800, {450, 900, 1350}},
        {Dialog::WetnessRow, 0, 100, {25, 50, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row);
        const Dialog::ValueRow& row = Dialog::row(c.row);
        HWND slider = pageItem(row.page, row.trackbar);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMIN, 0, 0), c.min);
        EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), c.max);
        // TBM_GETNUMTICS counts the ticks at both ends too, so 5 means three inner ones.
        // TBM_GETTIC leaves the ends out: its index 0 is the first inner tick.
        ASSERT_EQ(SendMessageW(slider, TBM_GETNUMTICS, 0, 0), 5);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(SendMessageW(slider, TBM_GETTIC, static_cast<WPARAM>(i), 0), c.ticks[i]);
    }
    // A range of two positions has no room for ticks.
    editor_->setParameterRange(0, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(SendMessageW(pageItem(Dialog::ParameterPage, 1006), TBM_GETNUMTICS, 0, 0), 2);
}

TEST_F(BrushEditorWindowTest, UpDownArrowsStepTheValueAndTheSliderFollows) {
    load(custom(1.0f));
    const Dialog::ValueRow& row = Dialog::row(Dialog::MaxRadiusRow);
    HWND edit = pageItem(row.page, row.edit);
    HWND slider = pageItem(row.page, row.trackbar);
    HWND arrows = pageItem(row.page, row.upDown);
    ASSERT_TRUE(shows(arrows));
    EXPECT_EQ(textOf(edit), u"10.0");
    RECT a;
    GetWindowRect(arrows, &a);
    struct Step {
        int arrow; ///< +1 the upper arrow
        float radius;
        const char16_t* text;
    };
    const Step steps[] = {{1, 10.1f, u"10.1"}, {1, 10.2f, u"10.2"}, {-1, 10.1f, u"10.1"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "arrow " << s.arrow);
        // The control's upper half steps up and its lower half steps down. A rectangle's bottom
        // lies one past the last row, so top + 2 and bottom - 3 are equally far inside.
        clickScreen(POINT{(a.left + a.right) / 2, s.arrow > 0 ? a.top + 2 : a.bottom - 3});
        EXPECT_NEAR(port_.records[1].maxRadius, s.radius, 1e-4f);
        EXPECT_EQ(textOf(edit), s.text);
        // The slider counts in tenths, so 10.1 stands at 101. Rounding is needed because 10.1f
        // times 10 need not be exactly 101.
        EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), std::lround(s.radius * 10.0f));
    }
    // The up-down itself never moves: the record holds the value.
    EXPECT_EQ(SendMessageW(arrows, UDM_GETPOS32, 0, 0), 0);

    // A typed value goes in when the field loses the focus, clamped.
    SetWindowTextW(edit, u"999");
    // Setting the text moves no focus, so the notification is sent by hand to the page that holds
    // the field. 999 comes back as 255.0 in both the record and the field.
    SendMessageW(dialog_->page(row.page)->getHwnd(), WM_COMMAND, MAKEWPARAM(row.edit, EN_KILLFOCUS),
                 reinterpret_cast<LPARAM>(edit));
    EXPECT_FLOAT_EQ(port_.records[1].maxRadius, TpBrushEditorController::kMaxBrushRadius);
    EXPECT_EQ(textOf(edit), u"255.0");
}

TEST(TpWin32BrushEditorDialog, ExportNameReplacesEachRunOfForbiddenCharactersByOneBlank) {
    struct Case {
        const char16_t* name;
        const char16_t* proposed;
        bool replaced;
    };
    const Case cases[] = {
        {u"Soft Pencil", u"Soft Pencil", false},
        {u"a/b:c", u"a b c", true},
        {u"a//b", u"a b", true},
        {u"<Ink*>", u" Ink ", true},
        {u"why?\"|\\", u"why ", true},
        {u"", u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(IString(c.name).asUTF8());
        // Starts as the opposite of what is expected, so the check fails if exportFileName leaves
        // the flag unwritten in either case.
        bool replaced = !c.replaced;
        const IString proposed = Dialog::exportFileName(IString(c.name), &replaced);
        EXPECT_EQ(std::u16string(proposed.asWChar()), c.proposed);
        EXPECT_EQ(replaced, c.replaced);
    }
    // At most 255 characters are proposed.
    const IString longName(300, u'x');
    // The 300 characters are cut to 255; the null pointer shows that a caller may do without the
    // flag.
    EXPECT_EQ(Dialog::exportFileName(longName, nullptr).length(), 255u);
}
