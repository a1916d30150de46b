#include "Application/Shell/Program/TpProgramHooks.h"

#include "Application/Shell/Program/TpBrushEditorSetup.h"
#include "Application/Shell/Program/TpPaletteWindowsSetup.h"
#include "Application/Shell/Program/TpBrushPaletteSetup.h"
#include "Application/Shell/Program/TpBrushPaneSetup.h"
#include "Application/Shell/Program/TpColorEditorSetup.h"
#include "Application/Shell/Program/TpBrushResizeSetup.h"
#include "Application/Shell/Program/TpThreadedJobSetup.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Shell/Program/TpMarkingMenuSetup.h"
#include "Application/Shell/Program/TpPadsSetup.h"
#include "Application/Shell/Program/TpPenInkImportRunner.h"
#include "Application/Shell/Program/TpNuvexLibrarySetup.h"
#include "Application/Shell/Program/TpPreferencesSetup.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpFileActions.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/BrushTool/BrushOverlayArt.h"
#include "Application/BrushTool/TpBrush.h"
#include "Application/BrushTool/TpBrushPresetSource.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/ColorLibrary/TpNuvexLibraryController.h"
#include "Application/ColorLibrary/TpNuvexLibraryHooks.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/Document/TpSketchMenuCommands.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Document/TpViewGeometry.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Dialogs/TpRtfConverter.h"
#include "Application/Dialogs/TpPaintCoreInfoController.h"
#include "Application/Dialogs/TpSaveOptionController.h"
#include "Application/Dialogs/TpSendMailOptionsController.h"
#include "Application/Dialogs/TpPenPressureController.h"
#include "Application/Dialogs/TpSteadyStrokeController.h"
#include "Application/Dialogs/Win32/TpWinImageColorController.h"
#include <cmath>
#include <cstdlib>
#include <memory>
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Editors/Win32/TpSizeDialogCommands.h"
#include "Application/Input/TouchInputRegistry.h"
#include "Application/Input/TpInputDevices.h"
#include "Application/Input/TransformTracker.h"
#include "Application/Input/Win32/TpWinGestureNotificationCenter.h"
#include "Application/Input/Win32/TpWinWindowsTouchDevice.h"
#include "Application/Shell/TpMailManager.h"
#include "Application/Shell/TpAboutBoxController.h"
#include "Application/Shell/TpActionsController.h"
#include "Application/Shell/Win32/TpWinAutoUpdate.h"
#include "Application/Shell/Win32/TpWinBrushPresetIconManager.h"
#include "Application/Shell/Win32/TpWinCustomBrushManager.h"
#include "Application/Shell/Win32/TpWinDesignerLauncher.h"
#include "Application/Shell/Win32/TpWinMailManager.h"
#include "Application/Shell/Win32/TpWinPrintManager.h"
#include "Application/Shell/Win32/TpWinUpdateMonitor.h"
#include "Application/Shell/Win32/TpWinWeb.h"
#include "Application/Online/TpNotificationPaneController.h"
#include "Application/Online/TpFolderCloudService.h"
#include "Application/Online/TpGalleryFileBrowserControllerImpl.h"
#include "Application/Shell/TpCloudServiceManager.h"
#include "Application/Online/TpThreadedTaskCheckUpdate.h"
#include "Application/Overlays/MarkingMenu/TpMMHooks.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/Program/TpGuideHooks.h"
#include "Application/Shell/Program/TpLayerPaneSetup.h"
#include "Application/Shell/Program/TpToolPaneSetup.h"
#include "Application/Shell/Program/TpScrollPickFillHooks.h"
#include "Application/Shell/TpAutoUpdate.h"
#include "Application/Shell/TpLocaleManager.h"
#include "Application/Shell/TpShellHooks.h"
#include "Application/PaneViews/ToolPane/TpToolPaneController.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIWindow.h"
#include "Application/Shell/TpPaintHostCallbacks.h"
#include "Application/Shell/TpVersionManager.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/TpDrawImageText.h"
#include "Application/Shell/Win32/TpDDEServer.h"
#include "Application/Shell/Win32/TpWin32DrawImage.h"
#include "Application/Shell/Win32/TpWin32PaintCoreWindow.h"
#include "Application/Shell/Win32/TpWinCrashReporting.h"
#include "Application/FileIO/ImageFileInfo.h"
#include "Application/FileIO/ktImageFileManager.h"
#include "Application/InkDocuments/ktKestraImporter.h"
#include "Application/Selection/TpSelectionTools.h"
#include "Application/Selection/Warp/TpWarpTool.h"
#include "Application/Selection/Warp/WarpManip.h"
#include "Application/Tools/Canvas/TpCanvasTools.h"
#include "Application/Tools/Canvas/TpTransformLayerTool.h"
#include "Application/Tools/TpShapeTools.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/OS/ktMessageBox.h"
#include "Components/UI/Win32/ktUIWinFactory.h"
#include "Components/UI/Win32/ktUIWinFakeMainWindow.h"
#include "Components/UI/Win32/ktUIWinGeometry.h"
#include "Components/UI/ktUIFakeMainWindow.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilImageFill.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"

using ktString::IString;

namespace {

// The tool pane's frame is in the toolkit's coordinates, y counted up from
// the screen's bottom: above the main window's middle is the upper half.
// The tool palette keeps its position in view pixels, y counted down.
bool toolsInUpperHalf(int32_t viewHeight) {
    if (TpModelessDialogManager::isPaneUIEnabled()) {
        TpToolPaneController* pane = existingToolPaneController();
        ktUI::Factory* factory = ktUI::Factory::instance();
        ktUI::Window* main = factory ? factory->mainWindow() : nullptr;
        if (pane && pane->isVisible() && main) {
            ktUI::Rectangle frame;
            main->frame(frame);
            const ktUI::Rectangle tools = pane->paneGeometry();
            if (std::trunc(tools.y() + 0.5) > frame.y() + frame.height() / 2)
                return true;
        }
    }
    if (TpModelessDialogManager::isPaletteUIEnabled()) {
        const TpModelessDialogManager& dialogs = TpModelessDialogManager::instance();
        int32_t x = 0, y = 0;
        dialogs.getToolPalettePosition(x, y);
        if (dialogs.isToolPaletteVisible() && y < viewHeight / 2)
            return true;
    }
    return false;
}

TpSketchDocument* currentDocument() {
    return TpSketchDocumentManager::instance().current();
}

ktUndo::Manager* documentUndoManager() {
    TpSketchDocument* document = currentDocument();
    return document ? document->undoManager() : nullptr;
}

void setDocumentModified(bool modified) {
    if (TpSketchDocument* document = currentDocument())
        document->setModified(modified);
}

void setDocumentUndoing(bool undoing) {
    if (TpSketchDocument* document = currentDocument())
        document->setUndoing(undoing);
}

TpFileCommandTarget* windowController() {
    TpApplication* application = TpApplication::existing();
    return application ? application->getWindowController() : nullptr;
}

// A quarter turn: the current stack's display and the document's canvas
// exchange their sides; the turn command refits and repaints the view.
void turnCanvasDisplay() {
    PaintManager& paint = thePaintManager();
    TpLayerStackView* view =
        paint.getCurrentStack()
            ? TpLayerStackView::fromHostView(paint.getStackViewId(PaintManager::kCurrent))
            : nullptr;
    if (ilImage* display = view ? view->displayImage() : nullptr)
        (void)TpLayerStackView::setCurrentCanvasSize(display->getHeight(), display->getWidth());
    if (TpSketchDocument* document = currentDocument())
        document->setCanvasSize(document->canvasHeight(), document->canvasWidth());
}

void resizeCanvasDisplay(int32_t width, int32_t height) {
    // The current stack composites into a display image of the canvas
    // size: its bounds are what strokes, the composite and saves cover.
    (void)TpLayerStackView::setCurrentCanvasSize(width, height);
    if (TpSketchDocument* document = currentDocument())
        document->setCanvasSize(width, height);
    if (TpSketchViewController* view = TpSketchViewController::current()) {
        view->setLayoutChanged(true);
        view->actualSize(false);
    }
    TpSketchToolManager::instance().canvasChanged.emit();
}

bool isCurrentLayerEditable() {
    PaintManager& manager = thePaintManager();
    const int32_t position = manager.getCurrentLayerIndex(PaintManager::kCurrent);
    return position >= 0 && manager.isLayerVisible(position, PaintManager::kCurrent) &&
           !manager.isLayerLocked(position, PaintManager::kCurrent);
}

// The layers of the file merged in a stack of their own, which goes again;
// nothing of it can be undone.
bool flattenLayeredFile(const IString& path, const ktString::CString& format, int32_t width,
                        int32_t height, ilImageRef& out) {
    PaintManager& manager = thePaintManager();
    const bool suspended = manager.setUndoSuspended(true);
    const int32_t previous = manager.getCurrentStackHandle();
    const int32_t scratch = manager.createStack(manager.getViewerParms(previous));
    if (scratch < 0) {
        manager.setUndoSuspended(suspended);
        return false;
    }
    ilImageRef picture;
    bool readOnly = false;
    {
        ImageFileInfo info;
        (void)ktImageFileManager::instance()->load(picture, path, scratch, format, readOnly, &info,
                                                   nullptr);
    }
    bool made = false;
    LayerStack* stack = manager.getStack(scratch);
    if (picture && stack && stack->getLayerCount() > 0) {
        stack->mergeLayers();
        Layer* merged = stack->currentLayer ? stack->currentLayer : stack->bottomLayer;
        ilImage* layerImage = merged ? merged->colorImage.get() : nullptr;
        if (layerImage) {
            const int32_t channels = layerImage->getChannels();
            auto* image = new ilDKMemoryImg(ilSize(width, height, 1, channels), DataType::UChar,
                                            DimensionOrder::Interleaved);
            ilImageRef flat(image);
            if (image->validate() == 0 && image->getBuffer()) {
                // The part of the merged layer from the origin that fits the
                // picture's size; transparent where the layer ends sooner.
                (void)fillWholeImage(image, 0);
                (void)image->copyRegionFrom(0, 0, 0, width, height, 1, layerImage, 0, 0, 0, nullptr,
                                            true);
                out = flat;
                made = true;
            }
        }
    }
    if (manager.isValidStack(previous))
        manager.setCurrentStack(previous);
    manager.deleteStack(scratch);
    manager.setUndoSuspended(suspended);
    return made;
}

// What the after-crash function needs of the running program.
class ProgramRescue final : public TpCrashRescue {
public:
    bool isPlayingRecording() override {
        const ktActionManager* actions = ktActionManager::existing();
        return actions && actions->isPlaying();
    }
    bool hasDocument() override {
        TpApplication* application = TpApplication::existing();
        return application && application->getWindowController() &&
               application->getWindowController()->document();
    }
    IString productName() override { return TpVersionManager::instance()->productName(); }
    IString localizedString(const IString& text) override {
        return ktResourceManager::instance()->localizedString(text);
    }
    void showInformation(const IString& message) override {
        (void)showMessageBox(message, IString(), ktMessageBox::IconInformation,
                             ktMessageBox::ButtonsOK, ktMessageBox::ResultOK, IString());
    }
    void commitPendingEdits() override {
        if (TpSketchToolManager::exists())
            TpSketchToolManager::instance().commitPendingEdits(true);
    }
    void saveDocumentAs() override {
        TpApplication* application = TpApplication::existing();
        if (!application || !application->getWindowController())
            return;
        TpSaveFileAsAction action;
        (void)application->getWindowController()->saveAs(&action);
    }
};

bool hasDocument() {
    return currentDocument() != nullptr;
}

IString documentPath() {
    TpSketchDocument* document = currentDocument();
    return document ? document->path().string() : IString();
}

bool saveDocumentCopy(const IString& path) {
    TpSketchDocument* document = currentDocument();
    return document && document->saveCopyAs(path);
}

bool documentIsSnapshot() {
    TpSketchDocument* document = currentDocument();
    return document && document->isSnapshot();
}

// The format's options before a save. One controller for the run, so the
// quality chosen last is offered again; made anew only when the window
// controller it shows over is another.
bool askSaveOptions(const char16_t* formatName) {
    static std::unique_ptr<TpSaveOptionController> options;
    TpApplication* application = TpApplication::instance();
    TpSketchWindowController* windowController =
        application ? application->getWindowController() : nullptr;
    if (!options || options->windowController() != windowController)
        options.reset(createSaveOptionController(windowController));
    return options && options->showOptions(IString(formatName));
}

// The mail's format. The files saved only to tell their sizes go at
// once; the one that is sent stays for the mail program, which may read
// it after the hand-off, until shutdown removes the attachment folder.
int runMailOptions(IString& extension, IString& savedPath) {
    TpApplication* application = TpApplication::instance();
    std::unique_ptr<TpSendMailOptionsController> options(createSendMailOptionsController(
        application ? application->getWindowController() : nullptr));
    if (!options)
        return 0;
    const bool chosen = options->run();
    if (chosen) {
        extension = options->format;
        if (!options->getPreparedFile(savedPath))
            savedPath = IString();
    } else {
        options->format = IString();
    }
    options->discardUnusedFiles();
    return chosen ? 1 : 0;
}

void showPaintCoreWindow() {
    TpApplication* application = TpApplication::instance();
    showPaintCoreInfo(application ? application->getWindowController() : nullptr);
}

void sendMail() {
    // The platform's manager publishes itself when first asked for.
    if (TpMailManager* mail = TpWinMailManager::instance())
        (void)mail->sendCurrentSketch();
}

// A TIFF copy of the document in the exchange folder, opened by the sibling
// product.
void openInDesigner() {
    TpSketchDocument* document = currentDocument();
    if (!document)
        return;
    const IString copy = exchangeFilePath(document->path().string());
    if (document->saveCopyAs(copy))
        (void)launchDesigner(copy);
}

void printDocument() {
    TpSketchDocument* document = currentDocument();
    const ilImageRef picture = document ? document->compositeImage() : ilImageRef();
    TpWinPrintManager::instance()->print(picture.get());
}

void pageSetup() {
    TpWinPrintManager::instance()->pageSetup();
}

void loopParameters(int32_t& loopCount, float& speed) {
    (void)runLoopParameters(loopCount, speed);
}

void checkForUpdates() {
    TpWinAutoUpdate::instance()->runManualCheck();
}

void updateMonitorCheck() {
    (void)TpWinUpdateMonitor::instance()->checkNow();
}

void notifyIfNewer() {
    TpWinAutoUpdate::instance()->notifyIfNewer();
}

// Without a browser to start the page cannot show: the user is told so and
// where the page is, rather than left wondering whether the click was seen.
void openNews() {
    TpWinWeb* web = TpWinWeb::instance();
    const IString key(u"news");
    if (web->openLink(key))
        return;
    IString message;
    message.format(
        ktResourceManager::instance()
            ->localizedString(IString(u"Couldn't show What's New: no web browser could be started. "
                                      u"The page is at %S"))
            .asWChar(),
        web->defaultLink(key).asWChar());
    (void)showMessageBox(message, IString(), ktMessageBox::IconWarning, ktMessageBox::ButtonsOK,
                         ktMessageBox::ResultOK, IString());
}

bool hasWindowController() {
    TpApplication* application = TpApplication::existing();
    return application && application->getWindowController();
}

// The language choice is written with the rest of the preferences.
bool writeApplicationPreferences() {
    TpApplication* application = TpApplication::existing();
    return application && application->writePreferences();
}

bool canRotateCanvas() {
    TpApplication* application = TpApplication::existing();
    return application && application->canRotateCanvas();
}

// Queued input of the canvas window's tablet source is dropped (a pan or a
// transform keeps up with the pen rather than with its backlog).
void discardPendingTabletInput() {
    auto* controller = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    TpWin32SketchView* view = controller ? controller->window() : nullptr;
    if (!view)
        return;
    for (TpInputDevice* device : {&view->wintabInput(), &view->inkInput(), &view->pointerInput()})
        if (device->isActive())
            device->discardPendingInput();
}

// The tablet reset: the canvas window's tablet library input closes its
// context and opens a new one (a tablet plugged in or its driver
// restarted since).
void restartCanvasTabletInput() {
    auto* controller = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    TpWin32SketchView* view = controller ? controller->window() : nullptr;
    if (!view)
        return;
    view->wintabInput().stop();
    (void)view->wintabInput().start();
}

// The current canvas view's controller answers the view questions of the
// canvas commands; without a view they do nothing.
void fillViewHooks(TpActionHooks& hooks) {
    using View = TpSketchViewController;
    hooks.hasViewController = [] { return View::current() != nullptr; };
    hooks.holdDisplay = [](bool hold) {
        View* view = View::current();
        return view ? view->holdDisplay(hold) : false;
    };
    hooks.isDisplayHeld = [] {
        View* view = View::current();
        return view && view->isDisplayHeld();
    };
    hooks.refitView = [] {
        if (View* view = View::current())
            view->refitView();
    };
    hooks.takeSkipNextRedraw = &TpTransformLayerTool::takeSkipNextRedrawRefresh;
    hooks.redrawView = [] {
        if (View* view = View::current())
            view->redraw();
    };
    hooks.actualSize = [](bool redrawNow) {
        if (View* view = View::current())
            view->actualSize(redrawNow);
    };
    hooks.zoomToFit = [] {
        if (View* view = View::current())
            view->zoomToFit();
    };
    hooks.setLagoonLayout = [](bool isNub, bool isFullScreen, bool isLeftHanded) {
        if (View* view = View::current())
            view->setLagoonLayout(isNub, isFullScreen, isLeftHanded);
    };
    hooks.lagoonLayout = [](bool& isNub, bool& isFullScreen, bool& isLeftHanded) {
        View* view = View::current();
        if (!view)
            return false;
        isNub = view->isNub();
        isFullScreen = view->isFullScreen();
        isLeftHanded = userPreferenceBool(u"Left Handed", false);
        return true;
    };
    hooks.viewHeight = [] {
        View* view = View::current();
        return view ? view->viewHeight() : 0;
    };
    hooks.discardQueuedPenMessages = [] {
        if (View* view = View::current())
            view->discardQueuedPenMessages();
    };
    hooks.turnCanvasDisplay = &turnCanvasDisplay;
    hooks.emitCanvasChanged = [] { TpSketchToolManager::instance().canvasChanged.emit(); };
    hooks.viewLayoutChanged = [] {
        if (View* view = View::current())
            view->setLayoutChanged(true);
    };
    hooks.documentResolution = [](float& resolution, int32_t& unit) {
        TpSketchDocument* document = currentDocument();
        if (document)
            document->getResolution(resolution, unit);
        return document != nullptr;
    };
    hooks.setDocumentResolution = [](float resolution, int32_t unit) {
        if (TpSketchDocument* document = currentDocument())
            document->setResolution(resolution, unit);
    };
}

// What the tools ask of the canvas view; the marking menus give the command
// entry of the menus and hotkeys, and the lagoon, panes, guides, selection
// and presets fill their entries as they land.
void fillToolServices(TpToolServices& services) {
    using View = TpSketchViewController;
    services.toggleFloatingPanels = [] {
        if (TpApplication* application = TpApplication::existing())
            application->togglePanels();
    };
    services.pointerPosition = [](float& x, float& y, float& scale) {
        View* view = View::current();
        if (!view || !view->pointerPosition(x, y))
            return false;
        scale = view->displayScale();
        return true;
    };
    services.viewSize = [](int32_t& width, int32_t& height) {
        View* view = View::current();
        if (!view)
            return false;
        width = view->viewWidth();
        height = view->viewHeight();
        return true;
    };
    services.redrawWholeView = [] {
        if (View* view = View::current())
            view->repaint();
    };
    services.invalidateViewBox = [](const ImageBox& box) {
        View* view = View::current();
        if (TpLayerStackView* canvas = view ? view->layerStackView() : nullptr)
            canvas->invalidateBox(box, true);
    };
    services.isCurrentTool = [](int32_t id) {
        return View::current() && TpSketchToolManager::exists() &&
               TpSketchToolManager::instance().isCurrentTool(id);
    };
    // The brush the shape tools paint with and the steady-stroke flag the
    // smooth tool drives; the pads as the canvas view offers them presses.
    services.currentBrushParameters = [] { return &currentBrushParameters(); };
    services.setSteadyStroke = &setSteadyStrokeFlag;
    services.brushPadTakesDown = [](const TpPenEvent& event) {
        return penReceivers().brushPadDown && penReceivers().brushPadDown(event);
    };
    services.colorPadTakesDown = [](const TpPenEvent& event) {
        return penReceivers().colorPadDown && penReceivers().colorPadDown(event);
    };
    installShapeToolServices(services);

    TpMenuCommandHooks& menu = TpSketchMenuCommands::hooks();
    menu.suspendToolAndGuides = [] {
        TpSketchToolManager& tools = TpSketchToolManager::instance();
        tools.suspendCurrentTool();
        tools.closeGuides();
    };
    menu.setCurrentTool = [](int32_t toolId) {
        TpSketchToolManager::instance().setCurrentTool(toolId);
    };
    menu.showCanvasSize = TpSizeDialogCommands::runCanvasSize;
    menu.showImageSize = TpSizeDialogCommands::runImageSize;
    menu.showAdjustment = runImageColorCommand;
}

// The brush's rope and outline rings are drawn like the program's other
// overlay pictures: smoothed, on the window layer's draw image.
void fillBrushOverlayArt(BrushOverlayArt& art) {
    art.create = [](int32_t width, int32_t height) -> ilImage* {
        return TpWin32DrawImage::create(width, height);
    };
    art.line = [](ilImage* image, float x0, float y0, float x1, float y1, const ktColor& color,
                  float width, const float* dashes, int32_t dashCount) {
        auto* draw = dynamic_cast<TpDrawImage*>(image);
        if (!draw)
            return;
        const float points[4] = {x0, y0, x1, y1};
        draw->beginDrawing();
        draw->drawPolyline(2, points, &color, width, false, dashes, dashCount);
        draw->endDrawing();
    };
    art.ellipse = [](ilImage* image, float centreX, float centreY, float radius, float aspect,
                     float degrees, const ktColor& color, float width) {
        auto* draw = dynamic_cast<TpDrawImage*>(image);
        if (!draw)
            return;
        draw->beginDrawing();
        draw->drawEllipse(centreX, centreY, radius, aspect, degrees, &color, nullptr, width,
                          nullptr, 0);
        draw->endDrawing();
    };
}

// Text layers: their text objects travel through recordings as rich text
// (the empty text standing for none), and the current layer is drawn from
// its text object.
void fillTextLayerHooks(TpActionHooks& hooks) {
    hooks.textObjectToRtf = [](LayerTextObj* text, IString& out) {
        out = getRtfConverter()->rtfFromTextObject(text);
        return true;
    };
    hooks.textObjectFromRtf = [](const IString& rtf) -> LayerTextObj* {
        return rtf.isEmpty() ? nullptr : getRtfConverter()->textObjectFromRtf(rtf);
    };
    hooks.setCurrentTextObject = [](LayerTextObj* text) {
        thePaintManager().setLayerTextObj(text, -2);
    };
    hooks.placeCurrentTextLayer = [] { placeTextLayer(-2); };
    hooks.rasterizeCurrentTextLayer = [] { rasterizeTextLayer(-2); };
}

// Pen-ink documents: the importer's plug-in joins the image file manager
// once, and its entry paints a document straight into the stack of the
// picture being opened with the current brush's squish and angle.
// A long document is painted under the progress dialog, whose Cancel
// gives no picture (and no message: the user chose it).
ilImageRef importPenInkDocument(const IString& fileName, int32_t stack,
                                ktString::CString& formatName, float, float, bool& cancelled) {
    ktKestraImporter importer;
    formatName = ktImageFileManager::instance()->formatOf(fileName);
    const TpBrushParameters& brush = currentBrushParameters();
    const std::unique_ptr<ktKestraImporter::Painter> painter =
        importer.startDocument(fileName, stack, formatName, brush.squish, brush.angle);
    ktImageFileManager::instance()->setLastError(importer.lastError());
    if (!painter)
        return ilImageRef();
    TpPenInkImportRunner runner(*painter);
    cancelled = !runner.run();
    const ilSize size = ktKestraImporter::canvasSize();
    if (cancelled || size.x <= 0 || size.y <= 0)
        return ilImageRef();
    return ilImageRef(new ilDKMemoryImg(size, DataType::UChar, DimensionOrder::Interleaved));
}

void installPenInkImporter() {
    ktImageFileManager* files = ktImageFileManager::instance();
    bool registered = false;
    for (const auto& plugin : files->plugins())
        registered = registered || dynamic_cast<ktKestraImporter*>(plugin.get()) != nullptr;
    if (!registered)
        files->registerPlugin(std::make_unique<ktKestraImporter>());
    ktImageFileManager::setPenInkImporter(&importPenInkDocument);
    ktKestraImporter::setCanvasSizer(&TpLayerStackView::setCurrentCanvasSize);
    ktKestraImporter::setBrushApplier([] {
        PaintManager& manager = thePaintManager();
        PaintParams paint = *manager.getPaintParams();
        StrokeSettings stroke = *manager.getStrokeSettings();
        applyBrushParameters(currentBrushParameters(), paint, stroke);
        paint.color = currentPaintColor();
        manager.setStrokeSettings(stroke);
        manager.setPaintParams(paint, true);
    });
}

} // namespace

// The gallery serves open and save only when a cloud service is the
// default location: none on this platform. "KLV_TEST_GALLERY_FOLDER" puts
// a service over that folder in its place, for the tests that drive the
// gallery in the running program.
static void installGallery() {
    TpGalleryFileBrowserControllerImpl::install();
    const char* folder = std::getenv("KLV_TEST_GALLERY_FOLDER");
    if (!folder || !*folder)
        return;
    static TpFolderCloudServiceManager services(IString(folder, ktString::UTF8));
    TpCloudServiceManager::install(&services);
}

void installProgramHooks() {
    static ProgramRescue rescue;
    setCrashRescue(&rescue);

    TpActionHooks& hooks = actionHooks();
    hooks.documentUndoManager = &documentUndoManager;
    hooks.setDocumentModified = &setDocumentModified;
    hooks.setDocumentUndoing = &setDocumentUndoing;
    // An undo or redo that leaves a selection, crop or layer transform
    // pending brings its tool back, so the restored state can be seen and
    // worked on.
    hooks.afterUndoStep = [] {
        if (TpSketchToolManager::exists())
            (void)TpSketchToolManager::instance().resumeAfterUndo();
    };
    hooks.windowController = &windowController;
    hooks.refreshPenPressureDialog = &refreshPenPressureDialog;
    hooks.resizeCanvasDisplay = &resizeCanvasDisplay;
    hooks.isCurrentLayerEditable = &isCurrentLayerEditable;
    hooks.flattenLayeredFile = &flattenLayeredFile;
    hooks.isPaletteUIEnabled = &TpModelessDialogManager::isPaletteUIEnabled;
    hooks.isPaneUIEnabled = &TpModelessDialogManager::isPaneUIEnabled;
    hooks.toolsInUpperHalf = &toolsInUpperHalf;
    hooks.isBrushInputSuspended = [] { return isBrushInputSuspended() != 0; };
    // Brushes are chosen by preset id from the preset library, and find
    // their textures and icons in the program's and the user's folders.
    installBrushPresetSource(&TpBrushPresetLibrary::instance());
    (void)TpWinCustomBrushManager::instance();
    (void)TpWinBrushPresetIconManager::instance();
    hooks.selectBrush = [](uint32_t id) { selectBrush(static_cast<int32_t>(id)); };
    hooks.selectLastBrush = &selectPreviousBrush;
    hooks.flipBrush = [](bool toEraser) { toEraser ? flipBrushToEraser() : flipBrushBack(); };
    hooks.isBrushToolABrush = [] {
        TpBrushPresetSource* source = brushPresetSource();
        return !source || (!source->isFloodFill(currentBrushId()) &&
                           !source->isFloodFillAll(currentBrushId()));
    };
    hooks.brushColorChanged = &leaveEraserBrush;
    fillBrushOverlayArt(brushOverlayArt());
    fillViewHooks(hooks);
    // The marker-colour library hears colour changes made elsewhere (it
    // deselects its colour); it has nothing selected before first use.
    hooks.setViewColor = [](TpColorView view, const ktColor&, const void* source) {
        if (view != TpColorView::MarkerLibrary)
            return;
        if (TpNuvexLibraryController* library = existingNuvexLibraryController())
            library->onColorChangedBy(source);
    };
    // The window toolkit: panels are native popups; the platform is of the
    // generation whose layered windows the panels use.
    ktUI::WinFactory::install();
    ktUI::setLayeredPanelDefault(true);
    hooks.fakeMainWindow = []() -> HWND {
        ktUI::WinFactory* factory = ktUI::WinFactory::instance();
        return factory && factory->hasFakeMainWindow() ? factory->fakeMainWindow()->nativeHandle()
                                                       : nullptr;
    };
    nuvexLibraryHooks().setCurrentTool = [](int32_t toolId) {
        TpSketchToolManager::instance().setCurrentTool(toolId);
    };
    fillTextLayerHooks(hooks);
    installPenInkImporter();

    // The canvas: its views for the paint core, and whether it may turn.
    installCanvasPaintHostHooks();
    canvasHooks().canRotateCanvas = &canRotateCanvas;
    canvasHooks().discardPendingInput = &discardPendingTabletInput;
    // Two-finger gestures: a pen stroke holds them; their transforms keep
    // to the view's zoom limits and go to the main window.
    canvasHooks().suspendGestures = [] { TouchInputRegistry::instance().suspendGestures(); };
    canvasHooks().resumeGestures = [] { TouchInputRegistry::instance().resumeGestures(); };
    TransformTracker::zoomClamp() = &TpViewGeometry::clampZoomScale;
    TpWinGestureNotificationCenter::mainWindow() = &mainWindowHandle;
    // A lone finger on the canvas is a pen of its own kind.
    touchPenHooks().screenToView = [](float& x, float& y) {
        TpSketchViewController* view = TpSketchViewController::current();
        if (view)
            view->screenToView(x, y);
        return view != nullptr;
    };
    touchPenHooks().penDown = [](const TpPenEvent& event) {
        if (TpSketchViewController* view = TpSketchViewController::current())
            view->penDown(event);
    };
    touchPenHooks().penUp = [](const TpPenEvent& event) {
        if (TpSketchViewController* view = TpSketchViewController::current())
            view->penUp(event);
    };
    touchPenHooks().penDrag = [](const TpPenEvent& event) {
        auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
        if (view && view->window())
            view->window()->onPenDrag(event);
    };
    // Every window's input objects: the mouse manager, the pen through
    // pointer messages, the tablet library and the ink collector.
    installInputDevices();
    // The layout of the window: the main window goes to full screen and
    // back (the lagoon's form is wired with the lagoon).
    canvasHooks().setFullScreen = [](bool on) {
        if (TpSketchViewController* view = TpSketchViewController::current())
            view->isFullScreen() = on;
        if (TpApplication* application = TpApplication::existing())
            if (TpSketchWindowController* controller = application->getWindowController())
                (void)controller->setFullScreen(on);
    };
    // The canvas tools, built when the first canvas view is, or when the
    // current layer changes before that (they read the layer's state). Each
    // tool library registers the makers of its tools.
    registerBrushTools();
    registerShapeTools();
    registerCanvasTools();
    installBrushResize();
    installThreadedJobs();
    fillToolServices(toolServices());
    installGuideHooks();
    registerSelectionTools();
    TpWarpTool::registerTool();
    WarpManip::registerWithTool();
    TpPenReceivers& receivers = penReceivers();
    receivers.shapeToolDown = [](const TpPenEvent& event) {
        return shapeToolPenDown(TpSketchToolManager::instance(), event);
    };
    receivers.shapeToolDrag = [](const TpPenEvent& event) {
        return shapeToolPenDrag(TpSketchToolManager::instance(), event);
    };
    receivers.polylineHover = [](const TpPenEvent& event) {
        polylineHover(TpSketchToolManager::instance(), event);
    };
    installMarkingMenus();
    installLagoon();
    installPads();
    installBrushPane();
    installLayerPane();
    installToolPane();
    // After the panes, whose set-up replaces the editor and dialog tables
    // that this one extends.
    installColorEditor();
    installBrushEditor();
    installBrushPalette();
    installNuvexLibrary();
    installPaletteWindows();
    installScrollPickFillHooks();
    markingMenuHooks().showNotificationPane = [] { (void)getNotificationPane()->show(); };
    paintHostHooks().ensureToolManager = [] { (void)TpSketchToolManager::instance(); };

    TpLocaleManager::setPreferencesWriter(&writeApplicationPreferences);

    TpShellHooks& shell = shellHooks();
    shell.hasDocument = &hasDocument;
    shell.documentPath = &documentPath;
    shell.saveDocumentCopy = &saveDocumentCopy;
    shell.hasWindowController = &hasWindowController;
    shell.mainWindow = &mainWindowHandle;
    shell.documentIsSnapshot = &documentIsSnapshot;
    shell.runMailOptions = &runMailOptions;

    // The main window's services; the preferences, the pucks, the lagoon
    // and the gestures join as their subsystems land (an empty entry
    // beeps).
    TpSketchWindowHooks& window = sketchWindowHooks();
    window.sendMail = &sendMail;
    window.saveOptions = &askSaveOptions;
    window.showPaintCoreInfo = &showPaintCoreWindow;
    window.showPenPressure = [] { showPenPressureDialog(TpSketchWindowController::current()); };
    window.showSteadyStroke = [] { showSteadyStrokeDialog(TpSketchWindowController::current()); };
    window.print = &printDocument;
    window.pageSetup = &pageSetup;
    window.canSetUpPage = &TpWinPrintManager::canSetUpPage;
    window.showAbout = &showAboutBox;
    window.showLoopParameters = &loopParameters;
    window.checkForUpdates = &checkForUpdates;
    window.updateMonitorCheck = &updateMonitorCheck;
    window.notifyIfNewer = &notifyIfNewer;
    window.openNews = &openNews;
    window.isDesignerAvailable = &isDesignerAvailable;
    window.openInDesigner = &openInDesigner;
    window.restartTabletInput = &restartCanvasTabletInput;
    installPreferences();

    TpAutoUpdate::setCheckThreadFactory(&TpThreadedTaskCheckUpdate::create);
    TpAutoUpdate::setPreferencesLock(&TpApplication::instance()->preferencesLock());

    // The window layer finds the main window (its context lists the font
    // families of draw images).
    TpWin32DrawImage::setMainWindow(&mainWindowHandle);
    // Previews take OpenGL when the canvas may rotate.
    TpWin32PaintCoreWindow::setCanRotateCanvas(&canRotateCanvas);

    TpDDEServer::setWindowCalls(TpDDEServer::WindowCalls::windowCore());

    // The geometry library: its object classes go into the registration
    // table before its start-up, which runs once and registers them.
    ag_objects_install();
    (void)ag_library_init();
    // The surface algorithms fill the kernel's service table, so surfaces
    // can be read, copied and evaluated.
    ag_algorithms_register_services();

    installGallery();
}

void attachToolkitHost() {
    HWND frame = mainWindowHandle();
    ktUI::WinFactory* factory = ktUI::WinFactory::install();
    if (!factory || !frame)
        return;
    if (!factory->mainWindow()) {
        // The panes' main window: it takes the panes with it when it goes.
        kt::RefPtr<ktUI::FakeMainWindow> main = makePaneMainWindow();
        factory->setMainWindow(main.get());
    }
    factory->fakeMainWindow()->attachHostWindow(frame);
}

void releaseToolkitHost() {
    releaseBrushEditor();
    // The panes end their native windows, and the controls inside them,
    // while the frame that owns those windows still lives.
    getPaneManager()->destroyAllPanes();
    if (ktUI::WinFactory* factory = ktUI::WinFactory::instance())
        factory->releaseHostBinding();
}
