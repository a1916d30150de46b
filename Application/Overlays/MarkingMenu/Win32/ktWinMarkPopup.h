#pragma once

#include "Components/Platform/Base/Base.h"
#include "Components/Platform/GDI/DibTypes.h"

#include <memory>
#include <string>

class ktWinMarkMenu;

/// One run of a marking menu on the screen: a 200 x 200 topmost tool
/// window centred on the menu centre, showing a copy of the screen beneath
/// it with the menu drawn over it. What the pen changes is shown at most
/// every 20 ms; a popup whose pen rests draws nothing. Right after the
/// press only a rubber band follows the pen (items hidden, any direction
/// beyond the inner radius selects); once the pen rests for 100 ms the
/// items appear. `run` loops on the window's messages until the user picks
/// or gives up, and answers the picked item's data or -1. Sub-menus and the
/// way back to the parent replace the window with a nested run.
/// At most one popup exists at a time. UI thread only; the run blocks.
class ktWinMarkPopup {
public:
    ktWinMarkPopup(int centreX, int centreY, bool showOnClick);
    ~ktWinMarkPopup();
    ktWinMarkPopup(const ktWinMarkPopup&) = delete;
    ktWinMarkPopup& operator=(const ktWinMarkPopup&) = delete;

    int run(ktWinMarkMenu* menu);

    /// Display scales of the screen read (physical over logical pixels,
    /// 1 until set) and whether pen positions come in physical pixels.
    static void setDisplayScale(float horizontal, float vertical);
    static void setScalePointerPositions(bool on);

    /// Test hook: called at every turn of the popup's loop, before it waits,
    /// with the popup window; null removes it.
    static void setTurnHook(void (*hook)(HWND window));
    /// The window of the popup that runs now, or null.
    static HWND currentWindow();

    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    /// True when the loop ended on the window's own close.
    bool messageLoop();
    void drainPointerMessages(bool* penSeen);
    void onCreate();
    void onTimer(UINT_PTR id);
    void onMouseMove(int x, int y);
    void onButtonUp(int x, int y);
    void onButtonDown(int x, int y);
    void onPaint();
    void trackPointer(int x, int y);
    void pickAndFlash();
    void centreClick();
    void openSubMenu();
    void returnToParent();
    void takeSnapshot();
    void renderMenu(bool withShadows);
    void repaint();
    /// The band or the menu changed: shown at the next 20 ms tick.
    void scheduleRepaint();
    int runWindow(ktWinMarkMenu* menu);
    void createTooltip();
    void updateTooltip(int x, int y, bool force);
    /// Handles what is waiting for the tip window and paints it now.
    void serveTooltip();
    void destroyWindow();
    bool windowAlive() const;

    int result_ = -1;
    int centreX_ = 0;
    int centreY_ = 0;
    int pointerX_ = 0;
    int pointerY_ = 0;
    int lastMoveX_ = 0;
    int lastMoveY_ = 0;
    bool picked_ = false;
    /// Escape was pressed: the menu ends without a choice.
    bool cancelled_ = false;
    bool centreClicked_ = false;
    bool showOnClick_ = false;
    ktWinMarkMenu* menu_ = nullptr;
    HWND window_ = nullptr;
    HBITMAP snapshot_ = nullptr;
    HBITMAP backBuffer_ = nullptr;
    HWND tooltipWindow_ = nullptr;
    std::u16string tooltipText_;
    bool tooltipShown_ = false;
    /// Something changed since the window was last drawn.
    bool repaintPending_ = false;
    /// A nested run took this one's place; its answer is this one's.
    bool replaced_ = false;
};
