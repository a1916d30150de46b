/*
 * Builds the main window and the canvas view for one of three set-ups, and asks the user for the
 * file paths the sketch window needs. `buildWindows` decides whether there is a frame, and the
 * other methods go by that: with no frame, title, menu and repaint calls do nothing and the window
 * handle is null. The save and open choosers share `lastFolder_`, which a successful choice
 * updates and a later one starts from when the document has no path of its own.
 */
#include "Application/Document/Win32/TpWinSketchWindowController.h"

#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/Win32/TpFileBrowserController.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Document/Win32/TpWin32SketchWindow.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"

#include "Components/Base/OS/Win32/ktWinFileDialog.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Application/FileIO/ktGdiplusFileIO.h"
#include "Components/Platform/Window/WindowTestHooks.h"

#include <cstring>

using ktString::IString;

namespace {

bool gFrameWhenHeadless = false;
// Has an effect only together with `gFrameWhenHeadless`: without a frame, `buildWindows` returns
// before it looks at this flag.
bool gCanvasWindowWhenHeadless = false;

IString localizedLabel(const IString& text) {
    return ktResourceManager::instance()->localizedString(text);
}

} // namespace

TpWinSketchWindowController::TpWinSketchWindowController() = default;

// The frame goes first, while the other members and the base class are still alive.
TpWinSketchWindowController::~TpWinSketchWindowController() {
    frame_.reset();
}

void TpWinSketchWindowController::setFrameWhenHeadless(bool frame) {
    gFrameWhenHeadless = frame;
}

void TpWinSketchWindowController::setCanvasWindowWhenHeadless(bool window) {
    gCanvasWindowWhenHeadless = window;
}

HWND TpWinSketchWindowController::mainWindow() const {
    return frame_ ? frame_->getHwnd() : nullptr;
}

// The placement is kept once its size is found positive, even if a window then fails. `built_` and
// the view controller are set only on success, and a failure after the frame was made drops the
// frame again, so `mainWindow` gives null.
bool TpWinSketchWindowController::buildWindows(const Placement& placement) {
    if (placement.width <= 0 || placement.height <= 0)
        return false;
    placement_ = placement;
    const bool display = std::strcmp(platWindowBackendName(), "x11") == 0;
    if (!display && !gFrameWhenHeadless) {
        // Headless the view is memory-backed, of the placement's size.
        auto view = std::make_unique<TpSketchViewController>();
        view->setViewSize(placement.width, placement.height);
        setViewController(std::move(view));
        built_ = true;
        return true;
    }
    frame_ = std::make_unique<TpWin32SketchWindow>();
    if (!frame_->build(placement.x, placement.y, placement.width, placement.height)) {
        frame_.reset();
        return false;
    }
    if (display || gCanvasWindowWhenHeadless) {
        // The canvas window fills the frame's client area.
        auto view = std::make_unique<TpWinSketchViewController>();
        if (!view->buildWindow(frame_->getHwnd())) {
            frame_.reset();
            return false;
        }
        setViewController(std::move(view));
    } else {
        // A headless frame with a view in memory: the view takes the client size, not the
        // placement's. A client rectangle starts at 0,0, so its right and bottom are the width and
        // height.
        RECT client;
        GetClientRect(frame_->getHwnd(), &client);
        auto view = std::make_unique<TpSketchViewController>();
        view->setViewSize(client.right, client.bottom);
        setViewController(std::move(view));
    }
    built_ = true;
    return true;
}

// The base class is told in every case, but the result is the frame's alone, so without a frame
// this gives false.
bool TpWinSketchWindowController::setFullScreen(bool on) {
    (void)TpSketchWindowController::setFullScreen(on);
    return frame_ && frame_->setFullScreen(on);
}

void TpWinSketchWindowController::refreshMainWindow() {
    documentChanged();
    if (frame_)
        frame_->refresh();
}

void TpWinSketchWindowController::viewChanged() {
    if (frame_)
        frame_->updateTitle(zoom());
}

void TpWinSketchWindowController::documentChanged() {
    if (!frame_)
        return;
    frame_->updateTitle(zoom());
    frame_->updateRecentFilesMenu();
    // FALSE leaves the background unerased; the repaint comes with a later paint message, not
    // within this call.
    InvalidateRect(frame_->getHwnd(), nullptr, FALSE);
}

// A document with a path offers its own folder and name; one without offers the last folder used
// and a localised "Untitled". On cancel neither `path` nor `lastFolder_` changes.
bool TpWinSketchWindowController::chooseSaveFile(IString& path) {
    TpFileBrowserController browser;
    TpSketchDocument* doc = document();
    if (doc && !doc->path().isEmpty()) {
        browser.setInitialFolder(doc->path().directory());
        browser.setFileName(IString(doc->path().fileName()));
    } else {
        if (!lastFolder_.isEmpty())
            browser.setInitialFolder(lastFolder_);
        browser.setFileName(localizedLabel(IString(u"Untitled")));
    }
    if (!browser.browseForSave(false))
        return false;
    path = browser.selectedPath();
    lastFolder_ = ktOS::Filename(path).directory();
    return true;
}

// True lets the save go on. Only the hook can refuse: a missing hook, a name without extension or
// an extension with no known format all give true without asking.
bool TpWinSketchWindowController::askSaveOptions(const IString& path) {
    const auto ask = sketchWindowHooks().saveOptions;
    if (!ask)
        return true;
    const uint32_t dot = path.rfind(u'.');
    const uint32_t slash = path.findLastOf(IString(u"/\\"));
    // A dot before the last slash belongs to a folder: in "C:\a.b\name" the dot is at 4 and the
    // slash at 6, so the file has no extension.
    if (dot == IString::npos || (slash != IString::npos && dot < slash))
        return true;
    const ktString::CString format =
        ktGdiplusFileIO::formatOfExtension(ktString::CString(path.substr(dot).asUTF8()));
    if (format.isEmpty())
        return true;
    return ask(IString(format, ktString::UTF8).asWChar());
}

// Both outputs are written only after a choice, so the caller's values survive a cancel.
bool TpWinSketchWindowController::chooseOpenFile(IString& path, bool& readOnly) {
    TpFileBrowserController browser;
    TpSketchDocument* doc = document();
    if (doc && !doc->path().isEmpty())
        browser.setInitialFolder(doc->path().directory());
    else if (!lastFolder_.isEmpty())
        browser.setInitialFolder(lastFolder_);
    if (!browser.browseForOpen())
        return false;
    path = browser.selectedPath();
    readOnly = browser.readOnlyChosen();
    lastFolder_ = ktOS::Filename(path).directory();
    return true;
}

bool TpWinSketchWindowController::chooseRecordingFile(bool save, IString& path) {
    ktWinFileDialog dialog(mainWindow());
    IString filter = localizedLabel(IString(u"Recordings"));
    filter += IString(u"|*.xml|");
    filter += localizedLabel(IString(u"All Files"));
    // The doubled bar closes the filter list; each single bar before it parts a name from its
    // patterns or one entry from the next.
    filter += IString(u"|*.*||");
    dialog.setFilter(filter);
    dialog.setDefaultExtension(IString(u"xml"));
    // `show` takes true for opening, hence the negation.
    if (!dialog.show(!save))
        return false;
    path = dialog.fileName();
    return true;
}
