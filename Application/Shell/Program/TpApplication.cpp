#include "Application/Shell/Program/TpApplication.h"
#include "Application/Online/TpNotificationPaneController.h"
#include "Application/Shell/Program/TpPaletteWindowsSetup.h"
#include "Application/Shell/Program/TpBrushPaletteSetup.h"
#include "Application/Shell/Program/TpProgramHooks.h"
#include "Application/Shell/Program/TpNuvexLibrarySetup.h"

#include "Application/Dialogs/TpPaintCoreInfoController.h"
#include "Application/Dialogs/TpPenPressureController.h"
#include "Application/Dialogs/TpSplashController.h"
#include "Application/Dialogs/TpSteadyStrokeController.h"
#include "Application/Document/TpSketchMenuCommands.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Input/TpGestureNotificationCenter.h"
#include "Application/Input/Win32/TpPointerApi.h"
#include "Application/Overlays/Lagoon/TpHighResolutionImages.h"
#include "Application/Tools/Canvas/TpPuck.h"
#include "Application/Input/Win32/TpWinWacomTouchDevice.h"
#include "Application/Input/Win32/TpWinWindowsTouchDevice.h"
#include "Application/Shell/Win32/TpWinEyeDropper.h"
#include "Application/Shell/Program/TpStartupOptions.h"
#include "Application/Shell/Program/TpThreadedJobSetup.h"
#include "Application/Shell/TpAutoUpdate.h"
#include "Application/Shell/TpBrushPresetIconManager.h"
#include "Application/Shell/TpGLDriverCheck.h"
#include "Application/Shell/TpMailManager.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Shell/TpVersionManager.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Application/Presets/TpBrushPresetIO.h"
#include "Application/Presets/TpBrushPresetLibrary.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/ktAction.h"
#include "Application/Editors/TpBrushEditorController.h"
#include "Application/Overlays/Pads/TpBrushResizePad.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Overlays/MarkingMenu/TpMM.h"
#include "Application/Overlays/Pads/TpColorPad.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Shell/Program/TpMarkingMenuSetup.h"
#include "Application/Actions/ktActionManager.h"

#include "Components/Base/OS/ktOSFile.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktOSSystemInfo.h"
#include "Components/Base/Utility/ktUtilKeptThreadPool.h"
#include "Components/Base/Utility/ktUtilWorkerTaskQueue.h"
#include "Components/Base/Values/ktActionRegistry.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktNumberValue.h"
#include "Components/Base/Values/ktNuvexPreset.h"
#include "Components/Base/Values/ktNuvexPresetIO.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Base/Values/ktUserPreferenceIO.h"
#include "Components/Platform/Dialogs/DialogScale.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/UI/ktUIDisplayScale.h"

#include <algorithm>
#include <iterator>

using ktString::IString;

namespace {

constexpr int32_t kResetBrush = 1;
constexpr int32_t kResetGeneral = 8;
constexpr int32_t kResetInterface = 16;

// The earlier versions whose data a first start takes over, newest first.
constexpr const char16_t* kEarlierVersions = u"1.0";

TpApplication* gApplication = nullptr;
TpApplication::WindowControllerFactory gWindowFactory = nullptr;

std::unique_ptr<TpSketchWindowController> platformWindowController() {
    return std::make_unique<TpWinSketchWindowController>();
}

// A folder that exists and holds anything besides "." and "..".
bool holdsEntries(const IString& folder) {
    if (folder.isEmpty())
        return false;
    ktOS::File directory(folder);
    if (!directory.isDirectory())
        return false;
    ktIStringArray names;
    if (directory.list(names, false).isError())
        return false;
    for (const IString& name : names)
        if (name.compare(IString(u".")) != 0 && name.compare(IString(u"..")) != 0)
            return true;
    return false;
}

// The per-user data folder relative to the application-data folder.
ktOS::Filename dataFolderRelative() {
    return ktOS::Filename(TpVersionManager::instance()->dataFolderRelative());
}

void migrateEarlierData() {
    TpVersionManager* version = TpVersionManager::instance();
    IString base = version->maker();
    base.append(u'\\');
    base.append(version->productName());
    base.append(u'\\');
    const IString target = version->appDataPath(base + version->majorVersion());
    if (target.isEmpty() || holdsEntries(target))
        return;
    const IString list(kEarlierVersions);
    uint32_t start = 0;
    while (start <= list.length()) {
        uint32_t end = list.find(u';', start);
        if (end == IString::npos)
            end = list.length();
        const IString earlier = version->appDataPath(base + list.substr(start, end - start));
        if (holdsEntries(earlier)) {
            ktOS::File from(earlier);
            ktOS::File to(target);
            // A failed copy leaves what was copied; the defaults fill the rest.
            (void)from.copyTo(to);
            return;
        }
        start = end + 1;
    }
}

} // namespace

TpApplication* TpApplication::instance() {
    if (!gApplication)
        gApplication = new TpApplication;
    return gApplication;
}

TpApplication* TpApplication::existing() {
    return gApplication;
}

void TpApplication::setWindowControllerFactory(WindowControllerFactory factory) {
    gWindowFactory = factory;
}

TpApplication::TpApplication()
    : penPressureMultiplier_(&userPreferenceFloat(u"Pen Pressure Multiplier", 1.0f)),
      steadyStrokeSmoothness_(&userPreferenceFloat(u"Steady Stroke Smoothness", 0.2f)),
      leftHanded_(&userPreferenceBool(u"Left Handed", false)),
      rotateCanvasEnabled_(&userPreferenceBool(u"Enable Rotate Canvas", true)),
      brushResizeOpacity_(&userPreferenceBool(u"Enable Brush Resize Opacity", false)),
      colorBrightnessSaturation_(&userPreferenceBool(u"Enable Color Brightness Saturation", true)),
      colorBrightnessOnly_(&userPreferenceBool(u"Enable Color Brightness Only", false)),
      colorSaturationOnly_(&userPreferenceBool(u"Enable Color Saturation Only", false)) {
    addPreferenceResetHandler(this);
    rotateCanvasAtStart_ = *rotateCanvasEnabled_;
}

TpApplication::~TpApplication() {
    removePreferenceResetHandler(this);
    if (gApplication == this)
        gApplication = nullptr;
}

void TpApplication::init() {
    migrateEarlierData();

    ktUserPreferenceIO preferences;
    if (preferences.placeInAppData(dataFolderRelative()) && ktOS::exists(preferences.file()))
        (void)preferences.load(userPreferenceRegistry());

    // The user's marking menus, read with the other settings files before
    // any window is built, so whatever shows them first (the lagoon's hot
    // spots or the menus themselves) starts from the user's.
    loadMarkingMenus();

    // The brush library: the user's, else the factory's. A process that
    // starts the application again keeps the library it has.
    TpBrushPresetLibrary& brushes = TpBrushPresetLibrary::instance();
    if (brushes.groupCount() == 0 && brushes.quickGroupCount() == 0) {
        TpBrushPresetIO io(false);
        if (io.placeInAppData(dataFolderRelative())) {
            saveBrushPresets_ = io.loadOrBuildDefaults(brushes);
        } else {
            brushes.buildDefaultLibrary();
            brushes.buildDefaultQuickGroup();
        }
    } else {
        // Kept from an earlier run, whose data folder may not be this
        // one's: written at exit as a changed library is.
        brushes.markChanged();
    }

    // A new user's icon folder starts with the installed sample icon.
    if (TpBrushPresetIconManager* icons = TpBrushPresetIconManager::instance()) {
        std::vector<ktOS::Filename> userIcons;
        (void)icons->listUserIcons(userIcons, true);
    }

    ktNuvexPresetIO presets;
    if (presets.placeInAppData(dataFolderRelative()) && ktOS::exists(presets.file()))
        (void)presets.load(nuvexPresetRegistry());
}

bool TpApplication::run() {
    rotateCanvasAtStart_ = *rotateCanvasEnabled_;
    startThreads();
    commandHandler_ = std::make_unique<TpSketchMenuCommands>();

    WindowControllerFactory factory = gWindowFactory ? gWindowFactory : &platformWindowController;
    windowController_ = factory();
    TpSketchWindowController::Placement placement;
    const TpStartupOptions& options = TpStartupOptions::instance();
    if (options.hasTestRecording()) {
        placement.width = options.windowWidth;
        placement.height = options.windowHeight;
    } else {
        // A user's start: the window lies inside the work area of its
        // monitor (no part under a panel or off the screen); a screen
        // smaller than the window's size gets the whole work area.
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoW(
                MonitorFromPoint(POINT{placement.x, placement.y}, MONITOR_DEFAULTTOPRIMARY),
                &monitor)) {
            const RECT& work = monitor.rcWork;
            placement.width = std::min<int32_t>(placement.width, work.right - work.left);
            placement.height = std::min<int32_t>(placement.height, work.bottom - work.top);
            placement.x = std::clamp<int32_t>(placement.x, work.left, work.right - placement.width);
            placement.y =
                std::clamp<int32_t>(placement.y, work.top, work.bottom - placement.height);
        }
    }
    // The display's resolution, measured once before any window is built,
    // decides whether the canvas's controls, the panes and the dialogs draw
    // with their double-resolution pictures and lengths.
    setApplicationDisplayScale(displayScaleForDpi(platDisplayDpi()));
    ktUI::setDisplayScale(applicationDisplayScale());
    platSetDialogScale(int(applicationDisplayScale()));
    TpPuck::setDisplayScaleSource([] { return int32_t(applicationDisplayScale()); });
    // The pen's pointer calls are found before the first canvas window
    // starts its pointer input; the display scale is measured with the
    // main window.
    loadPointerApi();
    if (!windowController_ || !windowController_->buildWindows(placement)) {
        windowController_.reset();
        commandHandler_->clearExchangeFolder();
        commandHandler_.reset();
        return false;
    }
    runStarted_ = true;
    if (auto* platform = dynamic_cast<TpWinSketchWindowController*>(windowController_.get()))
        if (HWND main = platform->mainWindow())
            (void)measureDisplayScale(main);
    TpWinEyeDropper::setDisplayScale(displayScaleX(), displayScaleY());
    attachToolkitHost();
    TpBrushPresetLibrary& brushes = TpBrushPresetLibrary::instance();
    brushes.registerPresetCommands();
    // The marking-menu tool made its menus with the tool manager, before
    // the presets' commands were known, and left out every brush: made
    // again, they show them.
    if (TpMM* menus = TpMM::instance())
        menus->rebuildMenus(false);
    // The brush panes rebuild after the library was repaired at start-up.
    if (brushes.repairedOnLoad())
        notifyPreferenceReset(kResetInterface);

    commandHandler_->newDocument();
    if (options.hasTestRecording())
        return TpStartupOptions::instance().runTestRecording();
    // The start-up splash, over the main window; a run without a window
    // (headless) goes on at once.
    if (auto* platform = dynamic_cast<TpWinSketchWindowController*>(windowController_.get());
        options.splash && platform && platform->mainWindow())
        (void)showSplash(windowController_.get(), {TpSplashController::kStartupPage});

    if (!fileToOpen_.isEmpty()) {
        const IString path = fileToOpen_;
        fileToOpen_ = IString();
        setFileToOpen(path);
    }
    TpModelessDialogManager::instance().restoreDialogs();
    raisePaletteWindows();
    startTouchDevices();
    // An active notification is shown before the user's work starts; the
    // run's check for a new one follows.
    (void)TpNotificationPaneController::start(&lock_);
    return true;
}

void TpApplication::createTouchDevices() {
    auto* platform = dynamic_cast<TpWinSketchWindowController*>(windowController_.get());
    auto* view =
        platform ? dynamic_cast<TpWinSketchViewController*>(platform->viewController()) : nullptr;
    if (view && view->window())
        windowsTouch_ = std::make_unique<TpWinWindowsTouchDevice>(view->window());
    wacomTouch_ = std::make_unique<TpWinWacomTouchDevice>();
}

void TpApplication::startTouchDevices() {
    createTouchDevices();
    if (windowsTouch_ && windowsTouch_->start())
        return;
    if (wacomTouch_)
        (void)wacomTouch_->start();
}

void TpApplication::deleteTouchDevices() {
    if (windowsTouch_)
        windowsTouch_->stop();
    windowsTouch_.reset();
    if (wacomTouch_)
        wacomTouch_->stop();
    wacomTouch_.reset();
}

namespace {

constexpr TpEditorWindow kEditorWindows[] = {
    TpEditorWindow::LayerPane,  TpEditorWindow::LayersEditor, TpEditorWindow::BrushPane,
    TpEditorWindow::BrushPalette, TpEditorWindow::ToolPane,   TpEditorWindow::ToolPalette,
    TpEditorWindow::ColorEditor, TpEditorWindow::MarkerLibrary};
static_assert(std::size(kEditorWindows) == 8);

bool editorShown(TpEditorWindow window) {
    const TpActionHooks& hooks = actionHooks();
    return hooks.hasEditor && hooks.hasEditor(window) && hooks.isEditorShown &&
           hooks.isEditorShown(window);
}

void showEditorWindow(TpEditorWindow window, bool show) {
    const TpActionHooks& hooks = actionHooks();
    if (hooks.hasEditor && hooks.hasEditor(window) && hooks.showEditor)
        hooks.showEditor(window, show);
}

// The visibility preference a hidden editor window is shown again from at
// the next start.
void keepVisibleAtNextStart(TpEditorWindow window) {
    TpModelessDialogManager& dialogs = TpModelessDialogManager::instance();
    switch (window) {
    case TpEditorWindow::LayerPane:
    case TpEditorWindow::LayersEditor:
        dialogs.setLayersEditorVisible(true);
        break;
    case TpEditorWindow::BrushPane:
    case TpEditorWindow::BrushPalette:
        dialogs.setBrushPaletteVisible(true);
        break;
    case TpEditorWindow::ToolPane:
    case TpEditorWindow::ToolPalette:
        dialogs.setToolPaletteVisible(true);
        break;
    case TpEditorWindow::ColorEditor:
        dialogs.setColorEditorVisible(true);
        break;
    case TpEditorWindow::MarkerLibrary:
        dialogs.setNuvexLibraryVisible(true);
        break;
    }
}

} // namespace

void TpApplication::togglePanels() {
    if (panelsShown_)
        hidePanels();
    else
        showPanels();
}

void TpApplication::hidePanels() {
    if (!panelsShown_)
        return;
    for (size_t i = 0; i < std::size(kEditorWindows); ++i) {
        editorWasShown_[i] = editorShown(kEditorWindows[i]);
        if (editorWasShown_[i])
            showEditorWindow(kEditorWindows[i], false);
    }
    TpBrushEditorController* brushEditor = getBrushEditorController();
    brushEditorWasShown_ = brushEditor && brushEditor->isShown();
    if (brushEditorWasShown_)
        brushEditor->hide();
    TpBrushResizePad* resizePad = TpBrushResizePad::existing();
    brushResizePadWasShown_ = resizePad && resizePad->isShown();
    if (brushResizePadWasShown_)
        resizePad->setShown(false);
    TpColorPad* colorPad = TpColorPad::existing();
    colorPadWasShown_ = colorPad && colorPad->isShown();
    if (colorPadWasShown_)
        colorPad->setShown(false);
    TpSketchLagoon* lagoon = programLagoon();
    lagoonWasHidden_ = !lagoon || lagoon->isHidden();
    if (lagoon)
        lagoon->setHidden(true);
    panelsShown_ = false;
}

void TpApplication::showPanels() {
    if (panelsShown_)
        return;
    for (size_t i = 0; i < std::size(kEditorWindows); ++i)
        if (editorWasShown_[i])
            showEditorWindow(kEditorWindows[i], true);
    if (brushEditorWasShown_)
        if (TpBrushEditorController* brushEditor = getBrushEditorController())
            brushEditor->show();
    if (brushResizePadWasShown_)
        if (TpBrushResizePad* resizePad = TpBrushResizePad::existing())
            resizePad->setShown(true);
    if (colorPadWasShown_)
        if (TpColorPad* colorPad = TpColorPad::existing())
            colorPad->setShown(true);
    if (!lagoonWasHidden_)
        if (TpSketchLagoon* lagoon = programLagoon())
            lagoon->setHidden(false);
    panelsShown_ = true;
}

void TpApplication::shutdown() {
    if (runStarted_) {
        // Panels hidden for the moment come back at the next start: the
        // preferences written below describe the layout the user had.
        if (!panelsShown_) {
            for (size_t i = 0; i < std::size(kEditorWindows); ++i)
                if (editorWasShown_[i])
                    keepVisibleAtNextStart(kEditorWindows[i]);
            if (brushEditorWasShown_)
                TpModelessDialogManager::instance().setBrushEditorVisible(true);
            if (brushResizePadWasShown_)
                if (TpBrushResizePad* resizePad = TpBrushResizePad::existing())
                    resizePad->setShown(true);
            if (colorPadWasShown_)
                if (TpColorPad* colorPad = TpColorPad::existing())
                    colorPad->setShown(true);
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            (void)writePreferences();
        }
        // The brush library is written back only when it changed since it
        // was read: rewriting the same bytes costs the exit the whole
        // file's formatting and a flush to disk.
        TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
        TpBrushPresetIO brushes(false);
        if (saveBrushPresets_ && library.hasUnsavedChanges() &&
            brushes.placeInAppData(dataFolderRelative()) && brushes.saveLibrary(library))
            library.markSaved();
        ktNuvexPresetIO presets;
        if (presets.placeInAppData(dataFolderRelative()))
            (void)presets.save(nuvexPresetRegistry());
        if (TpSketchToolManager::exists())
            TpSketchToolManager::instance().resetCurrentTool();
        if (TpMailManager* mail = TpMailManager::instance())
            mail->removeTemporaryFolder();
        // The diagnostic window and the pen dialogs go before the main
        // window that owns them.
        closePaintCoreInfo();
        deletePenPressureDialog();
        deleteSteadyStrokeDialog();
        closeBrushPalette();
        closeNuvexLibrary();
        closePaletteWindows();
        releaseToolkitHost();
        // The touch screen's device filters the canvas window's messages:
        // it goes before the window.
        deleteTouchDevices();
        // A two-finger gesture's sender thread may still be delivering to
        // the window: it ends, and is joined, before the window goes.
        TpGestureNotificationCenter::instance().shutdown();
        windowController_.reset();
        if (commandHandler_) {
            commandHandler_->clearExchangeFolder();
            commandHandler_.reset();
        }
    }
    unloadPointerApi();
    // The update check's and the notifications' threads end before the
    // lock they share goes.
    if (TpAutoUpdate* update = TpAutoUpdate::existing())
        update->stopChecks();
    TpNotificationPaneController::stop();
    TpAutoUpdate::setPreferencesLock(nullptr);
    // The pools' helpers are joined here, not among the exit handlers.
    stopThreads();
    delete this;
}

void TpApplication::startThreads() {
    if (threads_)
        return;
    // The processors this process may run on, not the machine's: helpers
    // held to fewer (taskset, a container's share) only wait for each
    // other, and on one the caller runs every part alone.
    const int32_t processors = ktOS::systemInfo().usableProcessorCount();
    threads_ = std::make_unique<ktUtil::KeptThreadPool>(processors);
    backgroundThreads_ = std::make_unique<ktUtil::KeptThreadPool>(processors);
    taskQueue_ = std::make_unique<ktUtil::WorkerTaskQueue>(*threads_);
    ktUtil::ThreadPool::install(threads_.get(), backgroundThreads_.get());
    ktUtil::ThreadedTaskQueue::install(taskQueue_.get());
}

void TpApplication::stopThreads() {
    // The built-in ones are back before the helpers are joined: a pass or
    // batch begun from here on runs on the calling thread.
    ktUtil::ThreadedTaskQueue::install(nullptr);
    ktUtil::ThreadPool::install(nullptr);
    taskQueue_.reset();
    backgroundThreads_.reset();
    threads_.reset();
}

bool TpApplication::canRotateCanvas() const {
    return rotateCanvasAtStart_ && TpGLDriverCheck::instance().isUsable();
}

bool TpApplication::setFileToOpen(const IString& path) {
    if (windowController_)
        return windowController_->openFile(path);
    fileToOpen_ = path;
    return true;
}

bool TpApplication::writePreferences() {
    ktUserPreferenceIO preferences;
    return preferences.placeInAppData(dataFolderRelative()) &&
           preferences.save(userPreferenceRegistry());
}

void TpApplication::onPreferencesReset(int32_t kinds) {
    if (kinds & kResetGeneral) {
        resetUserPreference(u"Pen Pressure Multiplier");
        resetUserPreference(u"Enable Rotate Canvas");
    }
    if (kinds & (kResetGeneral | kResetInterface))
        resetUserPreference(u"Left Handed");
    if (kinds & kResetBrush) {
        resetUserPreference(u"Enable Brush Resize Opacity");
        resetUserPreference(u"Enable Color Brightness Saturation");
        resetUserPreference(u"Enable Color Brightness Only");
        resetUserPreference(u"Enable Color Saturation Only");
    }
}

void TpApplication::onPreferencesResetDone(int32_t kinds) {
    // The pressure multiplier is back at its default: the canvas's tablet
    // inputs build their curves again.
    if (kinds & kResetGeneral)
        if (TpSketchViewController* view = TpSketchViewController::current())
            view->refreshPenDevices();
    if (!(kinds & (kResetGeneral | kResetInterface)))
        return;
    // The on-canvas layout follows the handedness.
    auto* parameters = new ktDictionary;
    parameters->ref();
    parameters->set(u"isNub", new ktNumberValue(false));
    parameters->set(u"isFullScreen", new ktNumberValue(false));
    parameters->set(u"isLeftHanded", new ktNumberValue(*leftHanded_));
    ktDynArrayOf<ktActionEvent*> none;
    ktAction* nub = ktActionRegistry::instance().create("Nub", parameters, none);
    parameters->unref();
    if (nub)
        ktActionManager::instance().perform(nub, true);
}
