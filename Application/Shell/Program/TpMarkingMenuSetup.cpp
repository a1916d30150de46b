/*
 * Sets up the marking menus by registering the tool factory and filling the hook tables through
 * which tools, the canvas and the menus reach each other. The user's menus live in one shared
 * collection, savedMarkingMenus(), which the load and save functions read from and write to a file
 * in the data folder. The factory fills that collection when it is empty before it makes the tool,
 * because the tool builds its menus from it. Pictures for the items are found by name at the time
 * they are asked for.
 */
#include "Application/Shell/Program/TpMarkingMenuSetup.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpSelectionTool.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Overlays/MarkingMenu/TpLagoonMMData.h"
#include "Application/Overlays/MarkingMenu/TpLagoonMMIO.h"
#include "Application/Overlays/MarkingMenu/TpMM.h"
#include "Application/Overlays/MarkingMenu/TpMMCommandCatalogue.h"
#include "Application/Overlays/MarkingMenu/TpMMHooks.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkImageItem.h"
#include "Application/Shell/TpBrushPresetIconManager.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/TpVersionManager.h"
#include "Application/Tools/TpMMPresetCommand.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Platform/Imaging/Gdiplus.h"

namespace {

// An image of the program's pictures, else a brush preset's icon file.
Gdiplus::Bitmap* markingMenuImageLoader(const ktString::IString& name) {
    // An item without a picture name gets no image, and neither source is searched.
    if (name.isEmpty())
        return nullptr;
    auto* resources = static_cast<ktWinResourceManager*>(ktResourceManager::instance());
    if (Gdiplus::Bitmap* image = resources->loadDataImage(name))
        return image;
    ktString::IString path;
    if (TpBrushPresetIconManager* icons = TpBrushPresetIconManager::instance())
        if (icons->findIconFile(name, path)) {
            // GDI+ hands back an object even for a file it can't decode, so the status has to be
            // checked as well as the pointer. A failed image is deleted here because the caller
            // only gets null.
            auto* image = Gdiplus::Bitmap::FromFile(path.asWChar());
            if (image && image->GetLastStatus() == Gdiplus::Ok)
                return image;
            delete image;
        }
    return nullptr;
}

// Reads the menu file only while no menus are in memory, so making the tool again doesn't
// overwrite menus that are already loaded or changed.
TpTool* makeMarkingMenuTool(TpSketchToolManager* manager) {
    // The user's menus are read before the tool builds its menus from them.
    if (savedMarkingMenus().empty())
        loadMarkingMenus();
    return new TpMM(manager);
}

// Copy, cut and crop to selection need a selection of the rectangle or the
// lasso tool; the other commands of the main menu can always run.
bool isMenuCommandEnabled(int32_t commandId) {
    // Any other id is answered at once without asking a tool: 536 gives true here, while 538 goes
    // on to the selection check.
    if (commandId != 535 && commandId != 538 && commandId != 539)
        return true;
    const TpActionHooks& hooks = actionHooks();
    // Without the hook no selection can be found, so the three commands are disabled.
    if (!hooks.selectionTool)
        return false;
    // One selection in either tool is enough. A tool that comes back null is skipped and the other
    // one is still asked.
    for (int32_t tool : {2, 8})
        if (TpSelectionTool* selection = hooks.selectionTool(tool);
            selection && selection->hasSelection())
            return true;
    return false;
}

} // namespace

void saveMarkingMenus() {
    TpLagoonMMIO io;
    // Nothing is written unless the file's place in the data folder could be set up. The result of
    // the save is dropped, so callers are not told of a failure.
    if (io.placeInAppData(ktOS::Filename(TpVersionManager::instance()->dataFolderRelative())))
        (void)io.save(savedMarkingMenus());
}

void loadMarkingMenus() {
    TpLagoonMMIO io;
    // The menus are loaded straight into the shared collection, so later readers of
    // savedMarkingMenus() see them without a further step.
    if (io.placeInAppData(ktOS::Filename(TpVersionManager::instance()->dataFolderRelative())))
        (void)io.load(savedMarkingMenus());
}

void installMarkingMenus() {
    // Tool 1 is made through this factory, so it must be registered before a tool manager asks for
    // that tool.
    TpSketchToolManager::setToolFactory(1, &makeMarkingMenuTool);
    TpToolServices& services = toolServices();
    services.executeCommand = &TpMM::executeCommandOfTool;
    services.registerPresetCommand = &TpMMCommandCatalogue::registerPresetCommand;
    services.removeCommand = &TpMMCommandCatalogue::removeCommand;
    services.defaultBrushImages = &TpMMCommandCatalogue::defaultBrushImages;
    services.commandForBrushIndex = &TpMMCommandCatalogue::commandForBrushIndex;
    // The pen event is not used, as the menu opens under the pointer. A request that comes before
    // the tool exists is dropped.
    penReceivers().openMarkingMenu = [](int32_t number, const TpPenEvent&) {
        if (TpMM* tool = TpMM::instance())
            tool->openMenuUnderPointer(number);
    };
    TpMMHooks& hooks = markingMenuHooks();
    hooks.saveMarkingMenus = &saveMarkingMenus;
    hooks.loadMarkingMenus = &loadMarkingMenus;
    // Answers null until the application object exists, so users of this hook must allow for that.
    hooks.menuCommands = [] {
        TpApplication* application = TpApplication::existing();
        return application ? application->menuCommands() : nullptr;
    };
    hooks.isMenuCommandEnabled = &isMenuCommandEnabled;
    ktWinMarkImageItem::setImageLoader(&markingMenuImageLoader);
    ktWinMarkImageItem::setItemShadowImage(u"mmItemShadow.png");
}
