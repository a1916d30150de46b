/*
 * Makes the Win32 implementations behind the toolkit's panels, timers, cursors, edit boxes and
 * browsers, each a new object bound to the one it serves. It also owns the binding between the
 * toolkit's main window and the host: fakeMainWindow() makes it on first request, and
 * releaseHostBinding() deletes it and may run again without effect on it.
 */
#include "Components/UI/Win32/ktUIWinFactory.h"

#include "Components/UI/Win32/ktUIWinEditBox.h"
#include "Components/UI/Win32/ktUIWinWebBrowser.h"

#include "Components/UI/Win32/ktUIWinCursor.h"
#include "Components/UI/Win32/ktUIWinFakeMainWindow.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/Win32/ktUIWinTimer.h"
#include "Components/UI/ktUIFakeMainWindow.h"

namespace ktUI {

WinFactory::WinFactory(bool makeGlobal) : Factory(makeGlobal) {}

WinFactory::~WinFactory() {
    releaseHostBinding();
}

WinFactory* WinFactory::instance() {
    return dynamic_cast<WinFactory*>(Factory::instance());
}

WinFactory* WinFactory::install() {
    // A global factory of another kind stays in place, and the answer is then null.
    if (Factory::instance())
        return instance();
    // Lives to the end of the process, like the windows it makes.
    static kt::RefPtr<WinFactory> factory(new WinFactory(true));
    return factory.get();
}

ToolkitPanelWindowImpl* WinFactory::createPanelWindowImpl(PanelWindow* panel) {
    return new WinPanelWindow(panel);
}

ToolkitTimerImpl* WinFactory::createTimerImpl(Timer* timer) {
    return new WinTimer(timer);
}

ToolkitCursorImpl* WinFactory::createCursorImpl(Cursor* cursor) {
    return new WinCursor(cursor);
}

void WinFactory::setMainWindow(FakeMainWindow* window) {
    fakeMainWindow()->setMainWindow(window);
}

Window* WinFactory::mainWindow() {
    return fakeMainWindow()->mainWindow();
}

WinFakeMainWindow* WinFactory::fakeMainWindow() {
    if (!fakeMainWindow_)
        fakeMainWindow_ = new WinFakeMainWindow;
    return fakeMainWindow_;
}

void WinFactory::releaseHostBinding() {
    clearCursorCache();
    WinFakeMainWindow* binding = fakeMainWindow_;
    // The member is cleared before the delete, so code reached from the binding's destructor finds
    // null here and not an object half destroyed.
    fakeMainWindow_ = nullptr;
    delete binding;
}

ToolkitEditBoxImpl* WinFactory::createEditBoxImpl(EditBox* box) {
    return new WinEditBox(box);
}

ToolkitWebBrowserImpl* WinFactory::createWebBrowserImpl(WebBrowser* browser) {
    return new WinWebBrowser(browser);
}

} // namespace ktUI
