// Typing into every text field of the dialogs and windows the menus and
// the panes open, and into the names the panes edit in place, in the
// running program on a real X server: a digit, a letter, Backspace until
// the field is empty, a negative number, a huge number, then Tab, Enter
// and Escape. The program must stay alive and come to rest after every
// key, the dialog must go when Escape (or Enter) ends it, and the number a
// field settles on once it is left must be one the field allows. A window
// without a field that takes typing is opened too, and shows none.
#include "Application/Dialogs/TpPaintCoreInfoController.h"
#include "Application/Dialogs/TpPenPressureController.h"
#include "Application/Dialogs/TpSteadyStrokeController.h"
#include "Application/Dialogs/Win32/TpWin32PaintCoreInfoDialog.h"
#include "Application/Dialogs/Win32/TpWin32PenPressureDialog.h"
#include "Application/Dialogs/Win32/TpWin32SteadyStrokeDialog.h"
#include "Application/Dialogs/Win32/TpWinPaintCoreInfoController.h"
#include "Application/Dialogs/Win32/TpWinPenPressureController.h"
#include "Application/Dialogs/Win32/TpWinSteadyStrokeController.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpSketchMenuIds.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Editors/TpBrushEditorController.h"
#include "Application/Editors/TpColorEditorController.h"
#include "Application/Editors/TpImageSizeController.h"
#include "Application/Editors/Win32/TpWin32ColorEditorDialog.h"
#include "Application/Editors/Win32/TpWin32BrushEditorDialog.h"
#include "Application/Editors/Win32/TpWinBrushEditorController.h"
#include "Application/Editors/Win32/TpWinColorEditorController.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteController.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Online/TpGalleryWindow.h"
#include "Application/Online/TpGalleryWindowController.h"
#include "Application/PaneViews/BrushLibrary/TpBrushGroupContainer.h"
#include "Application/PaneViews/BrushLibrary/TpBrushGroupLayout.h"
#include "Application/PaneViews/BrushPane/TpBrushPane.h"
#include "Application/PaneViews/BrushPane/TpBrushPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayerNameEdit.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/Panes/TpPanEditableTextItem.h"
#include "Application/Panes/TpPane.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Dialogs/PropertySheets.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIRectangle.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace typingfields {

namespace Menu = TpSketchMenuIds;
using Limits = TpImageSizeController;

// A field of a dialog by its item id, with the numbers it allows; a field
// of free text allows any text.
struct Field {
    int id;
    bool number;
    double min, max;
    // A field that shows text and takes none: typing leaves its text.
    bool readOnly = false;
};

struct DialogCase {
    const char* name;
    const char16_t* barTitle;
    UINT item; // 0: the item of that label
    std::vector<Field> fields;
    const char16_t* itemLabel = nullptr;
    int page = -1; // the page of a sheet the fields are on
    // A check box unticked before the fields are looked at: ticked, it
    // greys fields that take typing otherwise.
    int untickFirst = 0;
    // Opens the dialog otherwise than by the menu bar (item 0 and no
    // label); true when it was asked for.
    bool (*open)(HWND window) = nullptr;
    // What the dialog needs before it first opens (the kind of layer it
    // edits made current).
    void (*prepare)(HWND window) = nullptr;
};

std::u16string textOf(HWND window) {
    char16_t text[256] = {};
    GetWindowTextW(window, text, 255);
    return text;
}

std::string narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += c < 128 ? char(c) : '?';
    return out;
}

// An edit box, or a combo box whose field takes typing.
bool isEdit(HWND w) {
    char16_t cls[32] = {};
    GetClassNameW(w, cls, 31);
    const std::u16string name(cls);
    if (name == u"ComboBox")
        return (GetWindowLongW(w, GWL_STYLE) & 0x3) == CBS_DROPDOWN;
    return name == u"Edit" || name.rfind(u"RichEdit", 0) == 0;
}

// The tab control's answer to "where is tab n" (RECT in its client area).
constexpr UINT kTabItemRect = 0x130A;

int currentPage(HWND sheet) {
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    return tab ? int(SendMessageW(tab, TCM_GETCURSEL, 0, 0)) : -1;
}

// A click on the sheet's tab of that position, then the loop until the
// page shows; true when it does.
bool turnToPage(HWND sheet, int page) {
    if (page < 0 || currentPage(sheet) == page)
        return true;
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    RECT r{};
    if (!tab || !SendMessageW(tab, kTabItemRect, WPARAM(page), reinterpret_cast<LPARAM>(&r)))
        return false;
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(tab, &centre);
    programX11::clickScreenPoint(centre.x, centre.y);
    return programX11::pumpDialogUntil(
        sheet, [&] { return currentPage(sheet) == page; }, 10.0);
}

bool chooseItem(HWND window, const DialogCase& c) {
    if (c.open)
        return c.open(window);
    return c.item ? programX11::chooseMenuItemById(window, c.barTitle, c.item)
                  : programX11::chooseMenuItem(window, c.barTitle, c.itemLabel);
}

// The shown descendant of the dialog of that id (an item may sit on a
// page inside it), or null.
HWND shownItemById(HWND dialog, int id) {
    std::pair<int, HWND> search{id, nullptr};
    EnumChildWindows(
        dialog,
        [](HWND w, LPARAM into) -> BOOL {
            auto* s = reinterpret_cast<std::pair<int, HWND>*>(into);
            if (GetDlgCtrlID(w) == s->first && IsWindowVisible(w)) {
                s->second = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// The check box of the case unticked by a click when it is ticked, and
// the loop until it shows so; true when it does (or the case has none).
// An earlier OK may have kept it unticked.
bool untickBox(HWND dialog, int id) {
    if (!id)
        return true;
    HWND box = shownItemById(dialog, id);
    if (!box)
        return false;
    if (SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED)
        programX11::clickItemCentre(box);
    return programX11::pumpDialogUntil(
        dialog, [&] { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }, 10.0);
}

// Every edit field of the dialog that takes typing (shown and not greyed),
// its pages' and combo boxes' among them, in the order of the window tree.
std::vector<HWND> editFieldsOf(HWND dialog) {
    std::vector<HWND> found;
    EnumChildWindows(
        dialog,
        [](HWND w, LPARAM into) -> BOOL {
            if (isEdit(w) && IsWindowVisible(w) && IsWindowEnabled(w))
                reinterpret_cast<std::vector<HWND>*>(into)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND fieldById(HWND dialog, int id) {
    for (HWND w : editFieldsOf(dialog))
        if (GetDlgCtrlID(w) == id)
            return w;
    return nullptr;
}

// Whether the text is a number the field allows; a free-text field allows
// any text.
bool allowed(const Field& f, const std::u16string& text) {
    if (!f.number)
        return true;
    const std::string s = narrow(text);
    if (s.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    while (end && *end == ' ')
        ++end;
    return end && *end == '\0' && v >= f.min && v <= f.max;
}

// At rest: the server has answered everything asked of it and no message
// waits in the queue.
bool atRest() {
    platSyncDisplay();
    MSG msg;
    return !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

// The dialog has ended, or the window beside the canvas has hidden itself.
bool closed(HWND dialog) {
    return !IsWindow(dialog) || platDialogEnded(dialog) || !IsWindowVisible(dialog);
}

struct Step {
    const char* name;
    std::vector<UINT> keys;
    bool empties;  // Backspace until the field is empty first
    bool mayEmpty; // the field may show nothing after it (focused)
    bool strict;   // the shown number must be allowed
};

// What went wrong with a field, for the test to report after the dialog's
// loop has ended.
struct Outcome {
    bool opened = false;
    std::vector<std::string> faults;
};

// A window beside the canvas is not modal: Enter there presses the button
// the focus reached with Tab, which may open a dialog of its own (the brush
// properties' "Edit..."). Such a dialog is answered with Escape once it
// shows, as a user who did not mean to open it would.
HWND gTypedEditor = nullptr;
HWND gEscapedDialog = nullptr;
int gDialogsOpenedByEnter = 0;

void escapeDialogsOverTheEditor(HWND dialog, uint32_t) {
    if (dialog == gTypedEditor || dialog == gEscapedDialog)
        return;
    gEscapedDialog = dialog;
    ++gDialogsOpenedByEnter;
    programX11::tapKey(VK_ESCAPE);
}

// Inside the modal dialog's loop (or beside the canvas, for an editor
// window): the field clicked, the keys typed, the field and the program
// looked at after each step.
void typeInto(HWND dialog, const Field& f, Outcome* out, bool editorWindow = false) {
    // A condition is waited on by reference: a lambda, not the function.
    auto rest = [] { return atRest(); };
    HWND field = fieldById(dialog, f.id);
    if (!field) {
        out->faults.push_back("no edit field " + std::to_string(f.id));
        programX11::clickItemCentre(GetDlgItem(dialog, IDCANCEL));
        return;
    }
    // Clicked once the display shows the window where the program holds it
    // (a window manager maps and places it in its own time, and a click
    // made before lands on what lay beneath), the press held until the
    // program has it.
    if (!programX11::heldClickInDialog(dialog, field, 20.0))
        out->faults.push_back("the field was not clicked where the display shows it");
    if (!programX11::pumpDialogUntil(
            dialog, [&] { return GetFocus() == field; }, 10.0))
        out->faults.push_back("the field took no focus");
    const std::u16string original = textOf(field);
    const Step steps[] = {
        {"a digit", {VK_END, '7'}, false, false, false},
        {"a letter", {'K'}, false, false, false},
        {"emptied", {}, true, true, false},
        {"a negative number", {VK_OEM_MINUS, '5'}, true, true, false},
        {"a huge number",
         {'9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9'},
         true,
         true,
         false},
    };
    for (const Step& s : steps) {
        if (s.empties) {
            programX11::tapKey(VK_END);
            for (int i = 0; i < 40 && !textOf(field).empty(); ++i) {
                programX11::tapKey(VK_BACK);
                if (!programX11::pumpDialogUntil(dialog, rest, 20.0)) {
                    out->faults.push_back(std::string("not at rest while emptying"));
                    return;
                }
            }
        }
        for (UINT key : s.keys)
            programX11::tapKey(key);
        if (!programX11::pumpDialogUntil(dialog, rest, 20.0)) {
            out->faults.push_back(std::string("not at rest after ") + s.name);
            return;
        }
        // The keys went to the field: a field that hands the keyboard to
        // another while it is typed into takes none of what follows.
        if (GetFocus() != field) {
            char16_t now[32] = {};
            if (GetFocus())
                GetClassNameW(GetFocus(), now, 31);
            out->faults.push_back(std::string("the keyboard left the field after ") + s.name +
                                  " for " + (GetFocus() ? narrow(now) : "nothing") + " " +
                                  std::to_string(GetFocus() ? GetDlgCtrlID(GetFocus()) : 0) +
                                  " (the field shows \"" + narrow(textOf(field)) + "\")");
            return;
        }
        const std::u16string shown = textOf(field);
        if (f.readOnly && shown != original)
            out->faults.push_back(std::string("a field that takes no typing changed after ") +
                                  s.name);
        if (s.strict && !(s.mayEmpty && shown.empty()) && !allowed(f, shown))
            out->faults.push_back(std::string(s.name) + " shows \"" + narrow(shown) + "\"");
    }
    // Left with Tab: the field settles on a number it allows. A number out
    // of range is put back within it and the focus kept there, with a
    // balloon that says what the field takes.
    programX11::tapKey(VK_TAB);
    if (!programX11::pumpDialogUntil(dialog, rest, 20.0)) {
        out->faults.push_back("not at rest after Tab");
        return;
    }
    if (!allowed(f, textOf(field)))
        out->faults.push_back("left with Tab it shows \"" + narrow(textOf(field)) + "\"");
    // Enter, then Escape unless Enter ended the dialog.
    const int dialogsBeforeEnter = gDialogsOpenedByEnter;
    if (editorWindow) {
        gTypedEditor = dialog;
        gEscapedDialog = nullptr;
        platSetDialogIdleHook(escapeDialogsOverTheEditor);
    }
    programX11::tapKey(VK_RETURN);
    // A dialog's own loop runs while its fields are typed into; beside the
    // canvas no dialog may be left open.
    const int depth = editorWindow ? 0 : platModalDialogDepth();
    const bool restedAfterEnter = programX11::pumpDialogUntil(
        dialog, [depth] { return platModalDialogDepth() <= depth && atRest(); }, 60.0);
    if (editorWindow)
        platSetDialogIdleHook(nullptr);
    if (!restedAfterEnter) {
        out->faults.push_back("not at rest after Enter");
        return;
    }
    if (closed(dialog))
        return;
    // A dialog that Enter opened from a window beside the canvas (its owner
    // is the main window) gives the keyboard back to that window once
    // escaped, and a click on the field gives it to the field.
    if (editorWindow && gDialogsOpenedByEnter > dialogsBeforeEnter) {
        if (!GetFocus() || !IsChild(dialog, GetFocus()))
            out->faults.push_back("the keyboard did not come back after the dialog Enter opened");
        programX11::clickItemCentre(field);
        if (!programX11::pumpDialogUntil(
                dialog, [&] { return GetFocus() == field; }, 10.0))
            out->faults.push_back("the field took no focus after the dialog Enter opened");
    }
    if (!allowed(f, textOf(field)))
        out->faults.push_back("after Enter it shows \"" + narrow(textOf(field)) + "\"");
    HWND focus = GetFocus();
    char16_t focusClass[32] = {};
    if (focus)
        GetClassNameW(focus, focusClass, 31);
    programX11::tapKey(VK_ESCAPE);
    if (!programX11::pumpDialogUntil(
            dialog, [&] { return closed(dialog); }, 20.0))
        out->faults.push_back("Escape left the dialog open (the focus on " + narrow(focusClass) +
                              " " + std::to_string(focus ? GetDlgCtrlID(focus) : 0) + " in " +
                              std::to_string(focus ? GetDlgCtrlID(GetParent(focus)) : 0) + ", " +
                              std::to_string(gDialogsOpenedByEnter) + " dialogs opened by Enter)");
}

void exercise(HWND dialog, const Field& f, int page, int untickFirst, Outcome* out) {
    out->opened = true;
    if (!turnToPage(dialog, page))
        out->faults.push_back("page " + std::to_string(page) + " did not show");
    else if (!untickBox(dialog, untickFirst))
        out->faults.push_back("the box " + std::to_string(untickFirst) + " stayed ticked");
    else
        typeInto(dialog, f, out);
    // A dialog the typing left open, whatever stopped it, is ended here: the
    // loop of a dialog nobody answers would hold the session for ever.
    if (IsWindow(dialog) && !platDialogEnded(dialog))
        EndDialog(dialog, IDCANCEL);
}

// The program started with a new picture; with the layer pane beside it
// when asked (its rows' commands open dialogs).
void startWithAPicture(programX11::ProgramSession& program, bool layerPane, HWND* window) {
    ASSERT_NO_FATAL_FAILURE(program.prepare("qtyping"));
    if (layerPane) {
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureBesideTheLayerPane(program, window));
    } else {
        ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(window));
        programX11::settleProgram(8);
        programX11::pressChord({VK_CONTROL, 'N'});
    }
    TpWinSketchWindowController& controller = program.controller();
    programX11::settleProgramUntil([&] { return controller.document() != nullptr; });
    ASSERT_NE(controller.document(), nullptr);
}

void runDialogCases(const std::vector<DialogCase>& cases, bool layerPane = false) {
    programX11::ProgramSession program;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(startWithAPicture(program, layerPane, &window));
    TpWinSketchWindowController& controller = program.controller();

    for (const DialogCase& c : cases) {
        if (c.prepare) {
            SCOPED_TRACE(c.name);
            ASSERT_NO_FATAL_FAILURE(c.prepare(window));
        }
        // Every edit field the dialog shows is in the table.
        {
            static std::vector<int> ids;
            static bool seen;
            static int page, untickFirst;
            ids.clear();
            seen = false;
            page = c.page;
            untickFirst = c.untickFirst;
            platSetDialogIdleHook([](HWND dialog, uint32_t) {
                if (seen)
                    return;
                seen = true;
                if (!turnToPage(dialog, page))
                    ids.push_back(-page);
                if (!untickBox(dialog, untickFirst))
                    ids.push_back(-untickFirst);
                for (HWND w : editFieldsOf(dialog))
                    ids.push_back(GetDlgCtrlID(w));
                EndDialog(dialog, IDCANCEL);
            });
            ASSERT_TRUE(chooseItem(window, c)) << c.name;
            EXPECT_TRUE(programX11::settleProgramUntil(
                [] { return seen && platModalDialogDepth() == 0 && atRest(); }, 30.0))
                << c.name << " did not open or did not close";
            platSetDialogIdleHook(nullptr);
            for (int id : ids) {
                bool listed = false;
                for (const Field& f : c.fields)
                    listed = listed || f.id == id;
                EXPECT_TRUE(listed) << c.name << ": edit field " << id << " is not in the table";
            }
        }
        for (const Field& f : c.fields) {
            SCOPED_TRACE(std::string(c.name) + ", field " + std::to_string(f.id));
            static Outcome outcome;
            static const Field* current;
            static int page, untickFirst;
            outcome = Outcome();
            current = &f;
            page = c.page;
            untickFirst = c.untickFirst;
            platSetDialogIdleHook([](HWND dialog, uint32_t) {
                if (outcome.opened)
                    return;
                exercise(dialog, *current, page, untickFirst, &outcome);
            });
            ASSERT_TRUE(chooseItem(window, c));
            const bool rested = programX11::settleProgramUntil(
                [] { return outcome.opened && platModalDialogDepth() == 0 && atRest(); }, 120.0);
            platSetDialogIdleHook(nullptr);
            EXPECT_TRUE(outcome.opened) << c.name << " did not open";
            EXPECT_TRUE(rested) << c.name << " stayed open or the program did not rest";
            for (const std::string& fault : outcome.faults)
                ADD_FAILURE() << c.name << ", field " << f.id << ": " << fault;
            ASSERT_TRUE(rested);
            // Whatever was confirmed, the picture stays within the sides
            // and the pixel count the program can hold.
            const int64_t w = controller.document()->canvasWidth();
            const int64_t h = controller.document()->canvasHeight();
            EXPECT_TRUE(w >= Limits::kMinSide && w <= Limits::kMaxSide && h >= Limits::kMinSide &&
                        h <= Limits::kMaxSide && w * h <= Limits::kMaxPixels)
                << c.name << ", field " << f.id << " left a picture of " << w << " x " << h;
        }
    }
    program.stop();
}

// A window that stays beside the canvas: shown by its item of the Window
// menu, typed into from the program's own loop, hidden by Escape.
struct EditorCase {
    const char* name;
    UINT item;
    HWND (*shown)(); // the window while it shows, else null
    std::vector<Field> fields;
    // Before the window first shows: what makes its fields appear (a brush
    // of the kind whose properties take typing made current).
    void (*prepare)() = nullptr;
    // Each time it shows: opens the window's sections with the mouse; true
    // when every one opened.
    bool (*arrange)(HWND editor) = nullptr;
    // With fewer fields than the table's (0: all of them) the window may
    // leave some greyed or in a section it does not offer (the brush's kind
    // decides): those are not typed into, and at least this many are.
    size_t fewestTyped = 0;
    // A window of another menu, by its label there (item 0).
    const char16_t* barTitle = u"&Window";
    const char16_t* itemLabel = nullptr;
};

void runEditorCases(const std::vector<EditorCase>& cases) {
    programX11::ProgramSession program;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(startWithAPicture(program, false, &window));
    auto show = [&](const EditorCase& c) {
        if (!c.shown()) {
            ASSERT_TRUE(c.itemLabel ? programX11::chooseMenuItem(window, c.barTitle, c.itemLabel)
                                    : programX11::chooseMenuItemById(window, c.barTitle, c.item));
        }
        // Shown again, the window is mapped by a window manager in its own
        // time: until the display shows it where the program holds it, a
        // click meant for its field lands on the canvas beneath.
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return c.shown() && programX11::shownWhereHeld(c.shown()) && atRest(); }, 30.0))
            << c.name << " did not show";
        if (c.arrange) {
            ASSERT_TRUE(c.arrange(c.shown())) << c.name << ": a section did not open";
            ASSERT_TRUE(programX11::settleProgramUntil([] { return atRest(); }, 30.0));
        }
    };
    for (const EditorCase& c : cases) {
        if (c.prepare) {
            ASSERT_NO_FATAL_FAILURE(c.prepare());
            ASSERT_TRUE(programX11::settleProgramUntil([] { return atRest(); }, 30.0));
        }
        // Every edit field the window shows is in the table.
        ASSERT_NO_FATAL_FAILURE(show(c));
        size_t takingTyping = 0;
        for (HWND w : editFieldsOf(c.shown())) {
            bool listed = false;
            for (const Field& f : c.fields)
                listed = listed || f.id == GetDlgCtrlID(w);
            EXPECT_TRUE(listed) << c.name << ": edit field " << GetDlgCtrlID(w)
                                << " is not in the table";
            ++takingTyping;
        }
        EXPECT_GE(takingTyping, c.fewestTyped ? c.fewestTyped : c.fields.size())
            << c.name << ": fields of the table missing";
        size_t typed = 0;
        for (const Field& f : c.fields) {
            SCOPED_TRACE(std::string(c.name) + ", field " + std::to_string(f.id));
            ASSERT_NO_FATAL_FAILURE(show(c));
            if (c.fewestTyped && !fieldById(c.shown(), f.id))
                continue;
            ++typed;
            Outcome outcome;
            outcome.opened = true;
            typeInto(c.shown(), f, &outcome, true);
            EXPECT_TRUE(programX11::settleProgramUntil([] { return atRest(); }, 30.0))
                << c.name << ": the program did not rest";
            for (const std::string& fault : outcome.faults)
                ADD_FAILURE() << c.name << ", field " << f.id << ": " << fault;
        }
        EXPECT_GE(typed, c.fewestTyped ? c.fewestTyped : c.fields.size())
            << c.name << ": fields typed into";
    }
    program.stop();
}

HWND shownColorEditor() {
    TpColorEditorController* controller = existingColorEditorController();
    auto* native = dynamic_cast<TpWinColorEditorController*>(controller);
    if (!controller || !controller->isShown() || !native || !native->dialog())
        return nullptr;
    HWND editor = native->dialog()->getHwnd();
    return editor && IsWindowVisible(editor) ? editor : nullptr;
}

HWND shownPenPressure() {
    auto* controller = dynamic_cast<TpWinPenPressureController*>(currentPenPressureController());
    HWND dialog = controller && controller->dialog() ? controller->dialog()->getHwnd() : nullptr;
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

HWND shownSteadyStroke() {
    auto* controller = dynamic_cast<TpWinSteadyStrokeController*>(currentSteadyStrokeController());
    HWND dialog = controller && controller->dialog() ? controller->dialog()->getHwnd() : nullptr;
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

HWND shownPaintCoreInfo() {
    auto* info = dynamic_cast<TpWinPaintCoreInfoController*>(currentPaintCoreInfo());
    HWND dialog = info ? info->dialog().getHwnd() : nullptr;
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

HWND shownBrushEditor() {
    auto* native = dynamic_cast<TpWinBrushEditorController*>(existingBrushEditorController());
    if (!native || !native->dialog())
        return nullptr;
    HWND editor = native->dialog()->getHwnd();
    return editor && IsWindowVisible(editor) ? editor : nullptr;
}

constexpr double kSide = Limits::kMaxSide;

const std::vector<DialogCase>& imageMenuDialogs() {
    static const std::vector<DialogCase> cases = {
        {"Canvas Size",
         u"&Image",
         Menu::kCanvasSize,
         {{1003, true, 0.01, kSide}, {1005, true, 0.01, kSide}}},
        {"Image Size",
         u"&Image",
         Menu::kImageSize,
         {{1001, true, 0.01, kSide},
          {1003, true, 0.01, kSide},
          {1006, true, 0.01, kSide},
          {1008, true, 0.01, kSide},
          {1011, true, Limits::kMinResolution, Limits::kMaxResolution}}},
        {"Brightness/Contrast",
         u"&Image",
         Menu::kBrightnessContrast,
         {{7705, true, -150, 150}, {7708, true, -50, 100}}},
        {"Hue/Saturation",
         u"&Image",
         Menu::kHueSaturation,
         {{7711, true, -180, 180}, {7714, true, -100, 100}, {7717, true, -100, 100}}},
        {"Color Balance",
         u"&Image",
         Menu::kColorBalance,
         {{7739, true, -100, 100}, {7738, true, -100, 100}, {7737, true, -100, 100}}},
    };
    return cases;
}

// A text layer made current as Image > Add Text Layer... makes one: "ab"
// typed into its text and OK clicked.
void addATextLayer(HWND window) {
    PaintManager& paint = thePaintManager();
    const int32_t layers = paint.getLayerCount(PaintManager::kCurrent);
    static bool typed;
    typed = false;
    platSetDialogIdleHook([](HWND dialog, uint32_t) {
        HWND text = GetDlgItem(dialog, 1018);
        programX11::clickItemCentre(text);
        if (programX11::pumpDialogUntil(
                dialog, [&] { return GetFocus() == text; }, 10.0)) {
            programX11::tapKey('A');
            programX11::tapKey('B');
            typed = programX11::pumpDialogUntil(
                dialog, [&] { return textOf(text) == u"ab"; }, 10.0);
        }
        (void)programX11::answerDialog(dialog, typed ? IDOK : IDCANCEL);
    });
    const bool chosen = programX11::chooseMenuItem(window, u"&Image", u"Add &Text Layer...");
    const bool added =
        chosen && programX11::settleProgramUntil(
                      [&] {
                          return paint.getLayerCount(PaintManager::kCurrent) == layers + 1 &&
                                 platModalDialogDepth() == 0 && atRest();
                      },
                      30.0);
    platSetDialogIdleHook(nullptr);
    ASSERT_TRUE(chosen) << "Add Text Layer is not in the Image menu";
    ASSERT_TRUE(typed) << "the text field did not take \"ab\"";
    ASSERT_TRUE(added) << "no text layer was added";
}

// Identify Custom Brush, from the "Edit..." button of Brush Properties
// (shown first when it is not).
bool openIdentifyCustomBrush(HWND window) {
    if (!shownBrushEditor() &&
        !programX11::chooseMenuItemById(window, u"&Window", Menu::kBrushProperties))
        return false;
    if (!programX11::settleProgramUntil(
            [] {
                return shownBrushEditor() && programX11::shownWhereHeld(shownBrushEditor()) &&
                       atRest();
            },
            30.0))
        return false;
    HWND edit = GetDlgItem(shownBrushEditor(), 1002);
    if (!edit || !IsWindowVisible(edit) || !IsWindowEnabled(edit))
        return false;
    RECT r{};
    GetWindowRect(edit, &r);
    return programX11::heldClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A command of the brush set menu, as its ring runs it.
bool runBrushSetCommand(int32_t command) {
    auto paletteOf = brushLibraryHooks().paletteController;
    TpBrushPaletteController* palette = paletteOf ? paletteOf() : nullptr;
    if (!palette)
        return false;
    (void)palette->runCommand(command);
    return true;
}

// Name Brush Set, by "Rename Brush Set".
bool openNameBrushSet(HWND) {
    return runBrushSetCommand(TpBrushPaletteController::kRenameBrushSet);
}

bool openNewBrush(HWND) {
    return runBrushSetCommand(TpBrushPaletteController::kNewBrush);
}

const std::vector<DialogCase>& otherMenuDialogs() {
    static const std::vector<DialogCase> cases = {
        {"Preferences", u"&Edit", Menu::kPreferences, {{1010, true, 1, 75}}},
        // The default canvas size follows the window at first: only the
        // resolution takes typing.
        {"Preferences, Canvas",
         u"&Edit",
         Menu::kPreferences,
         {{1029, true, Limits::kMinResolution, Limits::kMaxResolution}},
         nullptr,
         2},
        // With the window's size no longer followed, width and height take
        // typing too.
        {"Preferences, Canvas width and height",
         u"&Edit",
         Menu::kPreferences,
         {{1025, true, 0.01, kSide},
          {1027, true, 0.01, kSide},
          {1029, true, Limits::kMinResolution, Limits::kMaxResolution}},
         nullptr,
         2,
         1024},
        // The pages without a field that takes typing.
        {"Preferences, Brush", u"&Edit", Menu::kPreferences, {}, nullptr, 1},
        {"Preferences, System", u"&Edit", Menu::kPreferences, {}, nullptr, 3},
        {"Preferences, Lagoon", u"&Edit", Menu::kPreferences, {}, nullptr, 4},
        {"Preferences, cloud storage", u"&Edit", Menu::kPreferences, {}, nullptr, 5},
        {"Preferences, Factory Defaults", u"&Edit", Menu::kPreferences, {}, nullptr, 6},
        {"Add Text Layer",
         u"&Image",
         0,
         {{1018, false, 0, 0}, {1020, true, 8, 288}},
         u"Add &Text Layer..."},
        // The same dialog over a text layer's own text.
        {"Edit Text Layer",
         u"&Image",
         UINT(Menu::kEditTextLayer),
         {{1018, false, 0, 0}, {1020, true, 8, 288}},
         nullptr,
         -1,
         0,
         nullptr,
         addATextLayer},
        {"Loop Parameters", u"&Recording", Menu::kLoopParameters, {{1001, true, 0, 9999}}},
        // The notices: shown, scrolled, never typed into.
        {"About", u"&Help", Menu::kAbout, {{6003, false, 0, 0, true}}},
        {"Send Mail options", u"&File", Menu::kSendMail, {}},
    };
    return cases;
}

// Name Layer from the current row's rename command of the layer pane.
bool openNameLayer(HWND) {
    TpLayerPaneController* layers = existingLayerPaneController();
    if (!layers)
        return false;
    layers->executeOperation(591);
    return true;
}

const std::vector<DialogCase>& paneAndFileDialogs() {
    static const std::vector<DialogCase> cases = {
        {"Name Layer", nullptr, 0, {{1003, false, 0, 0}}, nullptr, -1, 0, openNameLayer},
        // Save As a JPEG (answered by a rule): the quality asked.
        {"JPEG options", u"&File", Menu::kSaveAs, {{1000, true, 0, 100}}},
        // The brush's own name, from Brush Properties' "Edit...".
        {"Identify Custom Brush",
         nullptr,
         0,
         {{1000, false, 0, 0}},
         nullptr,
         -1,
         0,
         openIdentifyCustomBrush},
        {"Name Brush Set", nullptr, 0, {{3001, false, 0, 0}}, nullptr, -1, 0, openNameBrushSet},
        // The brush set menu's "New Brush": choices alone.
        {"New Brush", nullptr, 0, {}, nullptr, -1, 0, openNewBrush},
    };
    return cases;
}

// A do-it-yourself brush of the user's own set made the current brush, as
// the brush library's selection makes it: its properties show as numbers
// that take typing.
void makeACustomBrushCurrent() {
    TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
    ASSERT_TRUE(library.insertGroup(u"Typed", library.groupCount() - 1, false));
    int32_t diy = -1;
    ASSERT_TRUE(library.addDiyPreset(library.groupCount() - 1, 2, diy));
    ASSERT_TRUE(brushLibraryHooks().selectBrushPreset);
    brushLibraryHooks().selectBrushPreset(diy);
}

// The brush properties' closed sections (advance properties, colour)
// opened by a click on their header, as a user opens them.
bool openBrushSections(HWND editor) {
    for (int header : {1038, 2029}) {
        HWND button = shownItemById(editor, header);
        if (!button || SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
            continue;
        programX11::clickItemCentre(button);
        if (!programX11::settleProgramUntil(
                [&] { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 10.0))
            return false;
    }
    return true;
}

const std::vector<EditorCase>& editorWindows() {
    static const std::vector<EditorCase> cases = {
        {"Color Editor",
         Menu::kColorEditor,
         shownColorEditor,
         {{1, true, 0, 255}, {2, true, 0, 255}, {3, true, 0, 255}}},
        // A factory brush is edited through its sliders alone: the window
        // shows no field that takes typing.
        {"Brush Properties", Menu::kBrushProperties, shownBrushEditor, std::vector<Field>()},
        // A custom brush's properties: radius and opacity with their
        // jitters, the advance properties and the colour jitters, each
        // clamped to what the brush takes once the field is left.
        {"Brush Properties of a custom brush",
         Menu::kBrushProperties,
         shownBrushEditor,
         {{1082, true, 0.1, TpBrushEditorController::kMaxBrushRadius},
          {1083, true, 0.1, TpBrushEditorController::kMaxBrushRadius},
          {1108, true, 0, 20},
          {1084, true, 0.01, 1},
          {1093, true, 0.01, 1},
          {1097, true, 0, 20},
          {1085, true, 0.01, 1},
          {1096, true, 0, 360},
          {1102, true, 0, 180},
          {1098, true, 0.1, 10},
          {1100, true, 0, 20},
          {1104, true, 0, 1},
          {2022, true, 0, 180},
          {2025, true, 0, 100},
          {2028, true, 0, 100}},
         makeACustomBrushCurrent,
         openBrushSections,
         11},
        // The paint core's numbers (with the recording switch set): the
        // update interval takes any text and is not used.
        {"PaintCore Info",
         0,
         shownPaintCoreInfo,
         {{1176, false, 0, 0}},
         nullptr,
         nullptr,
         0,
         u"&Help",
         u"PaintCore Info"},
        // A slider each, and no field that takes typing.
        {"Stylus Responsiveness",
         UINT(Menu::kStylusResponsiveness),
         shownPenPressure,
         {},
         nullptr,
         nullptr,
         0,
         u"&Edit"},
        {"Steady Stroke",
         UINT(Menu::kSteadyStrokeSettings),
         shownSteadyStroke,
         {},
         nullptr,
         nullptr,
         0,
         u"&Edit"},
    };
    return cases;
}

// A name edited in place in a pane: an edit box put over the name, as a
// double click on it puts one, typed into like a dialog's field and ended
// with Enter. The name a pane keeps is never empty: an emptied box keeps
// the name it had.
struct InPlaceCase {
    const char* name;
    bool (*begin)();          // true once the edit was asked for
    bool (*editing)();        // the edit runs
    std::u16string (*kept)(); // the name the pane keeps
};

// The toolkit's edit box (an edit control of a class of its own) that has
// the keyboard, or null.
HWND focusedEditBox() {
    HWND focus = GetFocus();
    char16_t cls[32] = {};
    if (focus)
        GetClassNameW(focus, cls, 31);
    return focus && std::u16string(cls) == u"ktUI.EDIT" ? focus : nullptr;
}

// The item's rectangle on the screen (a pane counts its rows upward from
// its foot, the screen downward from its top).
bool paneItemOnScreen(TpPane* pane, ktUI::WindowLayoutItem* item, RECT* out) {
    auto* native = pane ? dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation()) : nullptr;
    ktUI::Rectangle slot;
    if (!native || !native->hwnd() || !findItemRect(pane, item, slot))
        return false;
    RECT box;
    GetWindowRect(native->hwnd(), &box);
    out->left = box.left + int(slot.x());
    out->right = out->left + int(slot.width());
    out->bottom = box.bottom - int(slot.y());
    out->top = out->bottom - int(slot.height());
    return true;
}

TpBrushPane* brushPane() {
    return getBrushPaneController().pane();
}

// The brush pane's library opened by a click on its toggle, once.
bool libraryShown() {
    TpBrushPane* pane = brushPane();
    if (!pane)
        return false;
    if (pane->isLibraryShown())
        return true;
    RECT toggle;
    if (!paneItemOnScreen(pane, pane->libraryToggle(), &toggle))
        return false;
    programX11::clickCentreOf(toggle);
    return programX11::settleProgramUntil([&] { return pane->isLibraryShown() && atRest(); }, 20.0);
}

TpLayerNameEdit* layerNameEdit() {
    TpLayerPaneController* layers = existingLayerPaneController();
    return layers && layers->pane() ? layers->pane()->nameEdit() : nullptr;
}

// The first layer's row, by the edit its double click asks for.
bool beginLayerName() {
    TpLayerNameEdit* edit = layerNameEdit();
    if (!edit)
        return false;
    edit->request(1);
    return true;
}

bool editingLayerName() {
    return layerNameEdit() && layerNameEdit()->isEditing();
}

std::u16string layerName() {
    const char* name = thePaintManager().getLayerName(1, PaintManager::kCurrent);
    const ktString::IString text(name ? name : "", ktString::UTF8);
    return std::u16string(text.asWChar(), size_t(text.length()));
}

// The current brush's name in the library's preview panel, double-clicked.
bool beginBrushName() {
    if (!libraryShown())
        return false;
    RECT box;
    if (!paneItemOnScreen(brushPane(), brushPane()->nameItem(), &box))
        return false;
    programX11::doubleClickAt(POINT{box.left + 20, (box.top + box.bottom) / 2});
    return true;
}

bool editingBrushName() {
    return brushPane() && brushPane()->nameItem()->isEditing();
}

std::u16string brushName() {
    const ktString::IString text = TpBrushPresetLibrary::instance().displayName(currentBrushId());
    return std::u16string(text.asWChar(), size_t(text.length()));
}

// The first brush set whose title the library shows whole, or null.
TpBrushGroupLayout* shownBrushSet() {
    TpBrushPane* pane = brushPane();
    RECT preview, foot;
    if (!pane || !pane->groupContainer() ||
        !paneItemOnScreen(pane, pane->previewPanel(), &preview) ||
        !paneItemOnScreen(pane, pane->operationStrip(), &foot))
        return nullptr;
    for (int i = 0; i < pane->groupContainer()->groupCount(); ++i) {
        TpBrushGroupLayout* group = pane->groupContainer()->groupAt(i);
        RECT title;
        if (group->isVisible() && paneItemOnScreen(pane, group->nameItem(), &title) &&
            title.top >= preview.bottom && title.bottom <= foot.top)
            return group;
    }
    return nullptr;
}

// The set whose name is edited: the first the library shows whole.
int gEditedSet = -1;

TpBrushGroupLayout* editedBrushSet() {
    if (gEditedSet < 0) {
        if (!libraryShown())
            return nullptr;
        if (TpBrushGroupLayout* shown = shownBrushSet())
            gEditedSet = shown->groupIndex();
    }
    TpBrushPane* pane = brushPane();
    for (int i = 0; pane && pane->groupContainer() && i < pane->groupContainer()->groupCount(); ++i)
        if (pane->groupContainer()->groupAt(i)->groupIndex() == gEditedSet)
            return pane->groupContainer()->groupAt(i);
    return nullptr;
}

// The set's name in the library, double-clicked.
bool beginBrushSetName() {
    if (!libraryShown())
        return false;
    TpBrushGroupLayout* group = editedBrushSet();
    RECT title;
    if (!group || !paneItemOnScreen(brushPane(), group->nameItem(), &title))
        return false;
    programX11::doubleClickAt(POINT{title.left + 20, (title.top + title.bottom) / 2});
    return true;
}

bool editingBrushSetName() {
    TpBrushGroupLayout* group = editedBrushSet();
    return group && group->nameItem()->isEditing();
}

std::u16string brushSetName() {
    if (!editedBrushSet())
        return {};
    const ktString::IString text = TpBrushPresetLibrary::instance().groupName(gEditedSet);
    return std::u16string(text.asWChar(), size_t(text.length()));
}

const std::vector<InPlaceCase>& inPlaceNames() {
    static const std::vector<InPlaceCase> cases = {
        {"layer name", beginLayerName, editingLayerName, layerName},
        {"brush name", beginBrushName, editingBrushName, brushName},
        {"brush set name", beginBrushSetName, editingBrushSetName, brushSetName},
    };
    return cases;
}

// What holds the keyboard, for a report.
std::string focusDescription() {
    HWND focus = GetFocus();
    if (!focus)
        return "nothing has the keyboard";
    char16_t cls[32] = {};
    GetClassNameW(focus, cls, 31);
    return "the keyboard is with a " + narrow(cls);
}

// The edit begun and the box holding the keyboard; false when it did not.
bool beginEdit(const InPlaceCase& c) {
    if (!c.begin()) {
        ADD_FAILURE() << "the edit could not be asked for";
        return false;
    }
    if (!programX11::settleProgramUntil([&] { return c.editing() && focusedEditBox() && atRest(); },
                                        20.0)) {
        ADD_FAILURE() << (c.editing() ? "editing, " : "not editing, ") << focusDescription();
        return false;
    }
    return true;
}

void runInPlaceCases(const std::vector<InPlaceCase>& cases) {
    programX11::ProgramSession program;
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(startWithAPicture(program, true, &window));
    auto rest = [] { return atRest(); };
    for (const InPlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string first = c.kept();
        ASSERT_FALSE(first.empty()) << "no name to begin with";

        // Every step, then Tab, Enter and Escape: the name typed last is
        // taken.
        ASSERT_TRUE(beginEdit(c)) << "the edit did not begin";
        HWND box = focusedEditBox();
        const Step steps[] = {
            {"a digit", {VK_END, '7'}, false, false, false},
            {"a letter", {'K'}, false, false, false},
            {"emptied", {}, true, true, false},
            {"a negative number", {VK_OEM_MINUS, '5'}, true, true, false},
            {"a huge number",
             {'9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9'},
             true,
             true,
             false},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            if (s.empties) {
                programX11::tapKey(VK_END);
                for (int i = 0; i < 80 && IsWindow(box) && !textOf(box).empty(); ++i) {
                    programX11::tapKey(VK_BACK);
                    ASSERT_TRUE(programX11::settleProgramUntil(rest, 20.0))
                        << "not at rest while emptying";
                }
            }
            for (UINT key : s.keys)
                programX11::tapKey(key);
            ASSERT_TRUE(programX11::settleProgramUntil(rest, 20.0)) << "not at rest";
            ASSERT_TRUE(IsWindow(box) && c.editing()) << "the edit ended by itself";
            if (s.keys.size() > 1 && s.keys[0] == VK_OEM_MINUS) {
                EXPECT_EQ(narrow(textOf(box)), "-5");
            }
        }
        EXPECT_EQ(textOf(box), u"99999999999");
        for (UINT key : {UINT(VK_TAB), UINT(VK_RETURN), UINT(VK_ESCAPE)}) {
            programX11::tapKey(key);
            ASSERT_TRUE(programX11::settleProgramUntil(rest, 20.0))
                << "not at rest after key " << key;
        }
        EXPECT_FALSE(c.editing()) << "Enter left the edit running";
        EXPECT_EQ(narrow(c.kept()), "99999999999") << "the typed name was not taken";

        // Emptied, then Enter: the name stays as it was.
        const std::u16string named = c.kept();
        ASSERT_TRUE(beginEdit(c)) << "the edit did not begin again";
        box = focusedEditBox();
        programX11::tapKey(VK_END);
        for (int i = 0; i < 80 && IsWindow(box) && !textOf(box).empty(); ++i) {
            programX11::tapKey(VK_BACK);
            ASSERT_TRUE(programX11::settleProgramUntil(rest, 20.0)) << "not at rest while emptying";
        }
        programX11::tapKey(VK_RETURN);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return !c.editing() && atRest(); }, 20.0))
            << "Enter on an emptied box left the edit running";
        EXPECT_EQ(narrow(c.kept()), narrow(named)) << "an emptied box changed the name";
    }
    programX11::keepSnapshotOnFailure(window, program.folder(), "typing-in-place");
    program.stop();
}

// The gallery's save panel (File > Save As with the cloud gallery on): its
// name box typed into from a timer of the panel's own loop, each step once
// the program rests. Escape there cancels; emptied, the panel keeps no name
// to save under; Enter saves the picture under the name typed last.
struct GalleryTyping {
    bool escapeOnly = false; // a letter, then Escape
    size_t action = 0;
    bool emptying = false;
    bool done = false;
    std::chrono::steady_clock::time_point started;
    std::string lastShown;
    bool arrived = true; // the keys of the last step have all arrived
    std::vector<std::string> faults;
};
GalleryTyping gGalleryTyping;

TpGalleryWindow* shownGallery() {
    auto* gallery =
        dynamic_cast<TpGalleryWindow*>(getPaneManager()->paneAt(TpPaneMgr::GalleryWindow));
    auto* native =
        gallery ? dynamic_cast<ktUI::WinPanelWindow*>(gallery->implementation()) : nullptr;
    return native && native->hwnd() && IsWindowVisible(native->hwnd()) ? gallery : nullptr;
}

void onGalleryTypingTimer(HWND, UINT, UINT_PTR, DWORD) {
    GalleryTyping& g = gGalleryTyping;
    TpGalleryWindow* gallery = shownGallery();
    // A panel that never takes the steps, or that the last key leaves open,
    // is ended, failing the test, so that its loop does not hold the session
    // for ever.
    if (gallery && std::chrono::steady_clock::now() - g.started > std::chrono::seconds(120)) {
        g.faults.push_back(g.done ? std::string("the panel stayed open after its last key")
                                  : "the steps stalled after " + std::to_string(g.action) +
                                        ", the name showing \"" + g.lastShown + "\"");
        g.done = true;
        TpGalleryWindowController::instance()->endModal(0);
        return;
    }
    if (g.done)
        return;
    // Between two steps the program comes to rest; the box must hold the
    // keyboard all the while.
    if (!gallery || !platThreadIdle() || !focusedEditBox())
        return;
    const ktString::IString text = gallery->editorText();
    const std::string shown = narrow(std::u16string(text.asWChar(), size_t(text.length())));
    if (g.escapeOnly) {
        g.done = true;
        programX11::tapKey('K');
        programX11::tapKey(VK_ESCAPE);
        return;
    }
    if (g.emptying) {
        if (!shown.empty()) {
            programX11::tapKey(VK_BACK);
            return;
        }
        g.emptying = false;
        if (!gallery->resultPath().isEmpty())
            g.faults.push_back("an emptied name still names a file to save");
    }
    struct Action {
        const char* name;
        std::vector<UINT> keys;
        bool emptyFirst;
        const char* shows; // what the box shows after it
    };
    static const std::vector<Action> actions = {
        {"a digit", {VK_END, '7'}, false, nullptr},
        {"a letter", {'K'}, false, nullptr},
        {"emptied", {}, true, ""},
        {"a negative number", {VK_OEM_MINUS, '5'}, true, "-5"},
        {"a huge number",
         {'9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9'},
         true,
         "99999999999"},
    };
    // The keys of the step before have all arrived once the box shows what
    // they type (a box that never does stalls the steps, which the time
    // guard above reports with what it shows).
    if (g.action > 0 && !g.arrived) {
        const Action& last = actions[g.action - 1];
        g.lastShown = shown;
        if (last.shows && shown != last.shows)
            return;
        g.arrived = true;
    }
    if (g.action < actions.size()) {
        const Action& next = actions[g.action];
        if (next.emptyFirst && !shown.empty()) {
            g.emptying = true;
            programX11::tapKey(VK_END);
            programX11::tapKey(VK_BACK);
            return;
        }
        ++g.action;
        g.arrived = false;
        for (UINT key : next.keys)
            programX11::tapKey(key);
        return;
    }
    g.done = true;
    programX11::tapKey(VK_TAB);
    programX11::tapKey(VK_RETURN);
}

// Save As with the timer typing; true once the panel has ended and the
// program rests.
bool typeIntoTheGallery(bool escapeOnly, const std::filesystem::path& vault) {
    gGalleryTyping = GalleryTyping();
    gGalleryTyping.escapeOnly = escapeOnly;
    gGalleryTyping.started = std::chrono::steady_clock::now();
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, &onGalleryTypingTimer);
    // The steps wait for the program to rest, which this timer's own
    // firings would otherwise keep it from.
    (void)platSetTimerAmbient(nullptr, timer, true);
    programX11::pressChord({VK_CONTROL, VK_SHIFT, 'S'});
    const bool ended = programX11::settleProgramUntil(
        [&] { return gGalleryTyping.done && !shownGallery() && atRest(); }, 150.0);
    KillTimer(nullptr, timer);
    for (const std::string& fault : gGalleryTyping.faults)
        ADD_FAILURE() << "gallery name: " << fault;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(vault, failed))
        EXPECT_TRUE(!escapeOnly && entry.path().stem() == "99999999999")
            << "saved as " << entry.path().filename();
    return ended;
}

void runGalleryTyping() {
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qtypinggallery"));
    const std::filesystem::path vault = std::filesystem::path(program.folder()) / "vault";
    std::filesystem::create_directories(vault);
    setenv("KLV_TEST_GALLERY_FOLDER", vault.c_str(), 1);
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(startWithAPicture(program, false, &window));
    EXPECT_TRUE(typeIntoTheGallery(true, vault)) << "Escape in the name box left the panel open";
    EXPECT_TRUE(typeIntoTheGallery(false, vault)) << "Enter in the name box did not save";
    std::error_code failed;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(vault, failed),
                            std::filesystem::directory_iterator()),
              1)
        << "the picture was not saved under the typed name";
    programX11::keepSnapshotOnFailure(window, program.folder(), "typing-gallery");
    program.stop();
    unsetenv("KLV_TEST_GALLERY_FOLDER");
}

} // namespace typingfields

TEST(TypingIntoFieldsX11Session, TheImageMenusDialogsTakeAnyTyping) {
    if (!std::getenv("TYPING_FIELDS_IMAGE_SESSION"))
        GTEST_SKIP() << "only as the session of the typing test";
    typingfields::runDialogCases(typingfields::imageMenuDialogs());
}

TEST(TypingIntoFieldsX11, TheImageMenusDialogsTakeAnyTyping) {
    programX11::expectSessionPasses("TypingIntoFieldsX11Session.TheImageMenusDialogsTakeAnyTyping",
                                    "TYPING_FIELDS_IMAGE_SESSION");
}

TEST(TypingIntoFieldsX11Session, TheEditAndRecordingMenusDialogsTakeAnyTyping) {
    if (!std::getenv("TYPING_FIELDS_OTHER_SESSION"))
        GTEST_SKIP() << "only as the session of the typing test";
    // The Recording menu is shown only with the recording switch set.
    setenv("KLV_ACTION", "1", 1);
    typingfields::runDialogCases(typingfields::otherMenuDialogs());
}

TEST(TypingIntoFieldsX11, TheEditAndRecordingMenusDialogsTakeAnyTyping) {
    programX11::expectSessionPasses(
        "TypingIntoFieldsX11Session.TheEditAndRecordingMenusDialogsTakeAnyTyping",
        "TYPING_FIELDS_OTHER_SESSION");
}

TEST(TypingIntoFieldsX11Session, TheLayerPanesAndFileDialogsTakeAnyTyping) {
    if (!std::getenv("TYPING_FIELDS_PANE_SESSION"))
        GTEST_SKIP() << "only as the session of the typing test";
    // Save As is answered with a JPEG in the session's folder, and saving
    // over it (or flattening for it) is confirmed.
    char folder[] = "/tmp/qtypingsave-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_TRUE(platSetFileDialogRulesText(std::string("savefile * ") + folder +
                                           "/typed.jpg\noverwrite * yes\n"));
    ASSERT_TRUE(platSetAutoAnswerRulesText("messagebox \"*layers*\" ok\n"));
    typingfields::runDialogCases(typingfields::paneAndFileDialogs(), true);
    std::remove((std::string(folder) + "/typed.jpg").c_str());
    rmdir(folder);
}

TEST(TypingIntoFieldsX11, TheLayerPanesAndFileDialogsTakeAnyTyping) {
    programX11::expectSessionPasses(
        "TypingIntoFieldsX11Session.TheLayerPanesAndFileDialogsTakeAnyTyping",
        "TYPING_FIELDS_PANE_SESSION");
}

TEST(TypingIntoFieldsX11Session, TheEditorsBesideTheCanvasTakeAnyTyping) {
    if (!std::getenv("TYPING_FIELDS_EDITOR_SESSION"))
        GTEST_SKIP() << "only as the session of the typing test";
    // The Help menu offers PaintCore Info only with the recording switch set.
    setenv("KLV_ACTION", "1", 1);
    typingfields::runEditorCases(typingfields::editorWindows());
}

TEST(TypingIntoFieldsX11, TheEditorsBesideTheCanvasTakeAnyTyping) {
    programX11::expectSessionPasses(
        "TypingIntoFieldsX11Session.TheEditorsBesideTheCanvasTakeAnyTyping",
        "TYPING_FIELDS_EDITOR_SESSION");
}

TEST(TypingIntoFieldsX11Session, TheNamesEditedInPlaceTakeAnyTyping) {
    if (!std::getenv("TYPING_FIELDS_IN_PLACE_SESSION"))
        GTEST_SKIP() << "only as the session of the typing test";
    typingfields::runInPlaceCases(typingfields::inPlaceNames());
}

TEST(TypingIntoFieldsX11, TheNamesEditedInPlaceTakeAnyTyping) {
    programX11::expectSessionPasses("TypingIntoFieldsX11Session.TheNamesEditedInPlaceTakeAnyTyping",
                                    "TYPING_FIELDS_IN_PLACE_SESSION");
}

TEST(TypingIntoFieldsX11Session, TheGallerysSaveNameTakesAnyTyping) {
    if (!std::getenv("TYPING_FIELDS_GALLERY_SESSION"))
        GTEST_SKIP() << "only as the session of the typing test";
    typingfields::runGalleryTyping();
}

TEST(TypingIntoFieldsX11, TheGallerysSaveNameTakesAnyTyping) {
    programX11::expectSessionPasses("TypingIntoFieldsX11Session.TheGallerysSaveNameTakesAnyTyping",
                                    "TYPING_FIELDS_GALLERY_SESSION");
}
