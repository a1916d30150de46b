// What the tests that drive the running program on a real X server share:
// turns of the program's loop, keys and clicks through XTest, the window's
// and the screen's pixels, and the program started and stopped in a
// scratch folder of its own.
#pragma once

#include "Components/Platform/Window/Windows.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class ilImage;
class TpApplication;
class TpLayerPane;
struct TpAppRunner;
class TpWinSketchWindowController;

namespace programX11 {

// A condition waited for, held by reference while the wait lasts (the
// caller's lambda outlives the call). Hundreds of lambdas are waited on:
// each one made into a std::function cost its own set of class and function
// instances to compile, where this costs one small function.
class Condition {
public:
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Condition> &&
             std::is_invocable_r_v<bool, std::remove_reference_t<F>&>)
        Condition(F&& condition) // implicit: a lambda is passed as it is
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(condition)))),
          call_([](void* object) {
              return static_cast<bool>((*static_cast<std::remove_reference_t<F>*>(object))());
          }) {}
    bool operator()() const { return call_(object_); }

private:
    void* object_;
    bool (*call_)(void*);
};

// One turn of the program's loop: keys through the keyboard router (the
// accelerators among them), then the window procedures. A quit message
// is noted in *quitSeen when it is given.
void pumpProgram(bool* quitSeen = nullptr);

// At least `turns` turns of the loop, then more until the program has
// drawn everything it was given (platThreadIdle): the server has answered
// all that was sent, its events are handled, no message or due timer waits
// and no window wants painting; then until the window manager has handled
// what the program's windows did, and the program in turn what the manager
// did. What other threads or later timers bring is waited for with
// settleProgramUntil.
void settleProgram(int turns = 1);

// The program settled, then again each time it gets something, until
// `done` holds or `seconds` have passed; true when it held. What the screen
// shows lags the input on a busy machine, so a test waits for the state it
// expects rather than for a fixed while.
bool settleProgramUntil(Condition done, double seconds = 5.0);

// Presses the keys in order and lets them go in reverse, as a hand would;
// with pumpEachKey the loop turns after every press and release.
void pressChord(std::initializer_list<UINT> keys, bool pumpEachKey = false);

// The pointer to the screen point, a turn of the loop, then a left click.
void clickScreenPoint(int x, int y);
void clickCentreOf(const RECT& r);

// Whether the left press given has reached the program within the time: a
// window manager that watches the button (to focus or raise what is
// clicked) lets it through a moment later, and the moves given meanwhile
// would arrive with it at once.
bool pressArrives(double seconds = 5.0);

// A double click at the screen point, once the display shows there the
// window the program holds there. The caller waits for what it does.
void doubleClickAt(POINT p);

// The main menu's popup of that bar title opened by a click and its item
// of that label clicked; false when either is missing.
bool chooseMenuItem(HWND window, const std::u16string& barTitle, const std::u16string& itemLabel);
// The same for the item of that command id.
bool chooseMenuItemById(HWND window, const std::u16string& barTitle, UINT id);

// Inside a modal dialog's hook, whose loop is not running: a key tapped or
// the item's centre clicked through XTest, and the dialog's messages
// delivered until `done` holds or `seconds` have passed.
void tapKey(UINT virtualKey);
void clickItemCentre(HWND item);
bool pumpDialogUntil(HWND dialog, Condition done, double seconds = 3.0);

// Inside a dialog's hook: whether the display showed the dialog where the
// program holds it before the dialog ended, its loop turned meanwhile. The
// modal loop gives its hook the dialog once the manager has mapped it or
// after a few seconds, whichever comes first: a manager slower than that
// would leave the dialog unpainted and a click to what lay there.
bool dialogShownBeforeItEnds(HWND dialog, double seconds = 20.0);

// A click a window manager cannot lose, each step seen by the program
// before the next: the pointer moved onto the screen point, the press held
// by the program (a manager that watches the button lets it through a
// moment later), then the release let go. True when every step arrived
// within `seconds`.
bool heldClickAt(int x, int y, double seconds = 10.0);

// The popup of the window's menu bar item `holder`, opened by a held click
// on its title; `item` gets the screen box of the popup's item `index`. It
// counts as open once the display shows the popup where the program holds
// it (a window manager maps it in its own time). Null when it did not open.
HWND openMenuBarPopup(HWND window, int holder, int index, RECT* item);

// Inside a dialog's loop: the dialog's shown descendant of that id (a field
// may sit on a page inside it), clicked, emptied and given `text` typed key
// by key (a letter's key is its capital, '-' the minus key). True once the
// field shows the text; false when there is no such field, it took no
// focus or never showed the text.
bool retypeDialogField(HWND dialog, int id, const std::string& text);
// The same inside a modal dialog's hook, once the display shows the dialog
// where the layer holds it (under a load the manager may map it late, and
// a click given before would go to whatever lay there): the item's centre
// clicked, the dialog's loop turned meanwhile.
bool heldClickInDialog(HWND dialog, HWND item, double seconds = 20.0);
bool heldClickInDialogAt(HWND dialog, POINT point, double seconds = 20.0);
// A modal dialog answered by a held click on its button of that id, then
// its loop turned until it ended. A dialog that did not end is ended with
// that answer, so that the session fails instead of waiting for ever;
// false then.
bool answerDialog(HWND dialog, int buttonId, double seconds = 20.0);

// A left-button drag along a row of the screen, in steps of 8 pixels; over
// once the program has seen the release.
void dragAlongRow(int y, int fromX, int toX);

// The centre of the window's client area, in screen coordinates.
POINT clientCentreOnScreen(HWND window);

// Whether the display shows the top-level window where the layer holds it
// (under a window manager, once the manager has mapped and placed it).
bool shownWhereHeld(HWND window);

// The work area of the monitor the window is on; false when none is.
bool workAreaOf(HWND window, RECT* area);

struct WindowPixels {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    // Through the buffer's pointer: test code is built without optimisation,
    // and the vector's own operator was a call of its own for every pixel.
    uint32_t at(int x, int y) const { return pixels.data()[size_t(y) * size_t(width) + size_t(x)]; }
};

// What the screen shows over the rectangle, read through the screen's
// device context, as 0xRRGGBB (the screen keeps no alpha).
WindowPixels screenPixelsOver(const RECT& r);
// The same into a picture whose buffer is reused: for loops that read the
// screen until it shows something.
void readScreenPixelsOver(const RECT& r, WindowPixels* into);
// The same over the window's rectangle: the window with the popups above
// it.
WindowPixels screenPixelsOverWindow(HWND window);
// The window as its backing store holds it, and as the display shows it,
// each laid on the window's rectangle (GetWindowRect): screen points map
// into them through that rectangle, whatever frame a window manager draws
// around the store (left black).
WindowPixels storedPixelsOf(HWND window);
WindowPixels displayedPixelsOf(HWND window);

// The sum of the three colour channels of a BGRA pixel.
int brightnessOf(uint32_t bgra);

// The darkest brightness of the window's pixels along a piece of a screen
// row (the window's frame in screen coordinates).
int darkestAlongRow(const WindowPixels& picture, const RECT& frame, int row, int fromX, int toX);

// The screen's pixels without their alpha byte: count pixels from `from`
// into `to` as 0xRRGGBB.
void readOpaqueRgb(const uint32_t* from, size_t count, std::vector<uint32_t>* to);

// How many pixels differ between two pictures inside the rectangle of
// picture pixels [left, right) x [top, bottom), clipped to the first
// picture.
int changedWithin(const WindowPixels& a, const WindowPixels& b, int left, int top, int right,
                  int bottom);

// Whether two pictures are of one size and show the same colours, their
// alpha bytes aside.
bool sameRgb(const WindowPixels& a, const WindowPixels& b);

// How many pixels of the picture inside [left, right) x [top, bottom),
// clipped to the picture, pass the test.
int countWithin(const WindowPixels& s, int left, int top, int right, int bottom,
                bool (*test)(uint32_t));

// Whether the point lies in the box (its right and bottom edges outside).
inline bool insideBox(const RECT& box, int x, int y) {
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

// How many window pixels differ between two pictures inside a screen box
// (inside true) or outside it.
int changedPixels(const WindowPixels& a, const WindowPixels& b, const RECT& frame, const RECT& box,
                  bool inside);

// The corner lagoon's box on the screen (empty without one): its undo
// button and tool indicator follow the undo state and the current tool.
RECT lagoonBoxOnScreen();

// The pixel of a window picture at a screen point; frame is the window's
// rectangle on the screen.
uint32_t pixelAt(const WindowPixels& picture, const RECT& frame, POINT p);
// Some pixel within r of the point passes the test.
bool anyNear(const WindowPixels& picture, const RECT& frame, POINT p, int r,
             bool (*test)(uint32_t));
// Some pixel within r of the point differs between the pictures.
bool changedNear(const WindowPixels& a, const WindowPixels& b, const RECT& frame, POINT p, int r);
// The darkest pixel within r of the point (sum of the channels).
int darkestNear(const WindowPixels& picture, const RECT& frame, POINT p, int r);
// The pointer to the point, then the left button down.
void pressAt(POINT p);
// With the button down, from one point to the other in steps of 6 pixels.
void moveTo(POINT from, POINT to);

// A stroke dragged along a screen row from fromX to toX: between the two
// window pictures it darkens the canvas all along the row (short of its
// ends) and changes nothing away from it but the lagoon. frame is the
// window's rectangle on the screen.
void expectStrokeAlongRowOnly(const WindowPixels& before, const WindowPixels& after,
                              const RECT& frame, int row, int fromX, int toX);

// Ink on the white canvas: darker than it by a clear step.
bool inkedOnWhite(uint32_t bgra);

// When the running test has failed, the window's picture is written into
// the folder as the named PNG and the folder is said.
void keepSnapshotOnFailure(HWND window, const std::string& folder, const char* name);

// Runs the named session test in a process of its own, with the variable
// that lets it run set, and expects it to pass.
void expectSessionPasses(const char* sessionTest, const char* enablingVariable);
// Runs the session twice in one scratch folder made from folderTemplate
// ("/tmp/name-XXXXXX"), named by folderVariable, with runVariable "first"
// then "second": what the first run stored must hold in the second. The
// folder goes when both passed.
void expectSessionPassesAcrossARestart(const char* sessionTest, const char* folderTemplate,
                                       const char* folderVariable, const char* runVariable);

// The program started with a 640 x 480 window in a scratch folder that is
// its data home, and stopped again; the folder goes unless the test failed.
class ProgramSession {
public:
    ProgramSession();
    ~ProgramSession();

    // The backend, the program's file name, GDI+ and the scratch folder
    // /tmp/<folderPrefix>-XXXXXX. Use under ASSERT_NO_FATAL_FAILURE.
    void prepare(const char* folderPrefix);
    // The same with a folder made beforehand, which stays when the program
    // stops: a later session starts from what this one left there.
    void prepareIn(const std::string& folder);
    // The program's hooks and registrations; beforeRun runs after them,
    // before the paint core starts. The tool pane is not shown at start-up
    // unless beforeRun asks for it. Use under ASSERT_NO_FATAL_FAILURE.
    void launch(const std::function<void()>& beforeRun = {});
    void stop();

    const std::string& folder() const { return folder_; }
    TpApplication* application() const { return application_; }
    TpWinSketchWindowController& controller() const;
    // The main window. Use under ASSERT_NO_FATAL_FAILURE.
    void findMainWindow(HWND* window) const;

private:
    std::string folder_;
    std::unique_ptr<TpAppRunner> runner_;
    TpApplication* application_ = nullptr;
    bool stopped_ = true;
    bool keepFolder_ = false;
};

// In the launched program: the main window found and the program settled,
// the pointer rested at the centre of the window's client area moved by
// `rest`, then a new picture opened with Ctrl+N and the program settled
// again. *centre is that centre on the screen, *frame (when asked for) the
// window's rectangle. `settle` settles the program (null: eight turns of
// the loop and until it is idle). Use under ASSERT_NO_FATAL_FAILURE.
void openNewPictureAtRest(ProgramSession& program, HWND* window, POINT* centre, RECT* frame,
                          POINT rest = POINT{0, 0}, void (*settle)() = nullptr);

// The program launched with the layer pane shown at start-up, asked for at
// a place off the screen, so that it opens beside the main window; its panel
// windows layered or not (those that are not paint what WM_PAINT asks for
// and no more). Use under ASSERT_NO_FATAL_FAILURE.
void launchWithTheLayerPane(ProgramSession& program, bool layeredPanels = true);
// Where on the screen the middle of the move handle of the layer pane's row
// for a layer position is; false when the pane shows no such row.
bool layerMoveHandleOnScreen(TpLayerPane* pane, int32_t position, POINT* at);
// That, then the main window found and a new picture opened with Ctrl+N, the
// program settled before and after. Use under ASSERT_NO_FATAL_FAILURE.
void openNewPictureBesideTheLayerPane(ProgramSession& program, HWND* window);

// Where a stroke session stands once its canvas shows.
struct PenCanvas {
    RECT frame{};   // the main window's rectangle on the screen
    POINT rest{};   // where the pointer waits between strokes: the window's corner
    POINT centre{}; // the centre of the window's client area on the screen
};
// In the launched program with its main window found: the pointer rested on
// the window's corner, a new 900 x 400 canvas at actual size, centred in the
// window, and the pen for the brush. The pen's line is dark and of one
// width, so its ends show plainly; the pencil the program starts with fades
// to white at its ends. Done once both ends of the canvas's middle row show
// white. Use under ASSERT_NO_FATAL_FAILURE.
void openPenCanvasAtActualSize(ProgramSession& program, HWND window, PenCanvas* canvas);

/// The solid ink of a layer row's caption picture, as points from the row's
/// top left (the caption sits on the row's bottom edge, 25 pixels in).
std::vector<POINT> captionInk(ilImage* caption, int rowHeight);

} // namespace programX11
