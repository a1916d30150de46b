#include "Application/Tools/TpHotkeyHandler.h"

#include "Application/Actions/TpToolIds.h"
#include "Application/Tools/TpHeldToolKeys.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"
#include "Application/Tools/ktTool.h"

#include "Components/PaintCore/Manager/PaintManager.h"

namespace {

TpHotkeyHandler* gInstance = nullptr;
TpHotkeyHandler* (*gFactory)() = nullptr;
TpSketchToolManager* gTools = nullptr;
bool gDiagonalLineKeyHeld = false;

constexpr int32_t kNoType = -1;
constexpr int32_t kLastHeldType = 15;
constexpr int32_t kAltHold = 1;
constexpr int32_t kSpaceHold = 2;
constexpr int32_t kTransformHold = 3;
constexpr int32_t kDiagonalHold = 5;
constexpr int32_t kFirstMenuHold = 6;
constexpr int32_t kLastMenuHold = 11;
constexpr int32_t kEnterCommand = 43;

bool isLendingType(int32_t type) {
    return type >= kAltHold && type <= kTransformHold;
}

bool isPadType(int32_t type) {
    return type == 4 || type == 13 || type == 14;
}

bool isMenuType(int32_t type) {
    return type >= kFirstMenuHold && type <= kLastMenuHold;
}

// The types whose key-up action runs when the key comes up (or the hold is
// cancelled).
bool hasKeyUpAction(int32_t type) {
    return isPadType(type) || type == kDiagonalHold || isMenuType(type);
}

} // namespace

bool diagonalLineKeyHeld() {
    return gDiagonalLineKeyHeld;
}

void setDiagonalLineKeyHeld(bool held) {
    gDiagonalLineKeyHeld = held;
}

TpHotkeyHandler::~TpHotkeyHandler() {
    if (gInstance == this)
        gInstance = nullptr;
}

TpHotkeyHandler* TpHotkeyHandler::instance() {
    if (!gInstance)
        gInstance = gFactory ? gFactory() : new TpHotkeyHandler;
    return gInstance;
}

void TpHotkeyHandler::setFactory(TpHotkeyHandler* (*make)()) {
    gFactory = make;
}

void TpHotkeyHandler::setInstance(TpHotkeyHandler* handler) {
    gInstance = handler;
}

void TpHotkeyHandler::setToolManager(TpSketchToolManager* tools) {
    gTools = tools;
}

TpSketchToolManager* TpHotkeyHandler::tools() {
    return gTools ? gTools : &TpSketchToolManager::instance();
}

bool TpHotkeyHandler::isToolBusy() const {
    PaintManager& paint = thePaintManager();
    if (paint.isBusy() || paint.isStrokeActive())
        return true;
    TpSketchToolManager* manager = tools();
    ktTool* tool =
        manager ? (manager->temporaryTool() ? manager->temporaryTool() : manager->currentTool())
                : nullptr;
    if (!tool)
        return false;
    switch (tool->id()) {
    case TpToolId::kRectangleSelection:
    case TpToolId::kLasso:
    case TpToolId::kCrop: {
        bool (*dragging)(ktTool*) = toolServices().isSelectionDragging;
        return dragging && dragging(tool);
    }
    case TpToolId::kEyeDropper:
    case TpToolId::kTransformLayer:
    case TpToolId::kPanZoom:
        return tool->isActive();
    default:
        return false;
    }
}

void TpHotkeyHandler::holdBegin(int32_t type) {
    if (type == kNoType)
        return;
    // A held pan, transform, pad or constraint key blocks the others; a held
    // Alt or marking-menu key gives way.
    if (holding_ && cancelHold())
        return;
    if (isToolBusy() || type > kLastHeldType || holding_)
        return;
    TpSketchToolManager* manager = tools();
    if (!manager)
        return;
    holding_ = true;
    heldType_ = type;
    if (type == kAltHold)
        manager->beginTemporaryToolForKey(type);
    else if (isLendingType(type))
        beginHeldToolKey(*manager, type); // Space and V
    else
        heldKeyDown(type);
}

void TpHotkeyHandler::holdEnd(int32_t type) {
    if (type == kNoType || type > kLastHeldType)
        return;
    TpSketchToolManager* manager = tools();
    if (hasKeyUpAction(type)) {
        heldKeyUp(type);
        holding_ = false;
        heldType_ = kNoType;
    } else if (isLendingType(type)) {
        // A lent tool in the middle of its operation stays lent.
        if (isToolBusy())
            return;
        const bool held = holding_ && heldType_ == type;
        if (held) {
            holding_ = false;
            heldType_ = kNoType;
        }
        if (type == kAltHold) {
            if (held && manager)
                manager->endTemporaryToolForKey(type);
        } else if (manager) {
            // Space and V end their tool and bring back the drawing tool
            // put aside, refreshing the hover themselves; a hold cancelled
            // before still brings the drawing tool back.
            if (held) {
                (void)endHeldToolKey(*manager, type);
                return;
            }
            manager->restoreSuspendedTool();
        }
    }
    if (manager)
        manager->refreshHover();
}

bool TpHotkeyHandler::cancelHold() {
    if (!holding_)
        return false;
    const int32_t type = heldType_;
    if (TpSketchToolManager* manager = tools()) {
        manager->endTemporaryTool();
        // The key-up that would bring back a drawing tool put aside by
        // Space or V may never come (the window lost the keyboard).
        if (isLendingType(type) && type != kAltHold)
            manager->restoreSuspendedTool();
    }
    holding_ = false;
    heldType_ = kNoType;
    // Without its key-up action a cancelled hold would leave the pad armed,
    // every stroke a diagonal line or the marking menu waiting for the pen.
    if (hasKeyUpAction(type))
        heldKeyUp(type);
    return !(type == kAltHold || isMenuType(type));
}

void TpHotkeyHandler::heldKeyDown(int32_t type) {
    const TpToolServices& services = toolServices();
    if (isPadType(type)) {
        if (services.armBrushPad)
            services.armBrushPad(type);
    } else if (type == kDiagonalHold) {
        setDiagonalLineKeyHeld(true);
    } else if (isMenuType(type)) {
        // The digits 1 to 6 choose the menus 5, 0, 1, 2, 3, 4.
        static constexpr int32_t kMenuOfDigit[] = {5, 0, 1, 2, 3, 4};
        if (services.requestMarkingMenu)
            services.requestMarkingMenu(kMenuOfDigit[type - kFirstMenuHold]);
    }
}

void TpHotkeyHandler::heldKeyUp(int32_t type) {
    const TpToolServices& services = toolServices();
    if (isPadType(type)) {
        if (services.disarmBrushPad)
            services.disarmBrushPad();
    } else if (type == kDiagonalHold) {
        setDiagonalLineKeyHeld(false);
    } else if (isMenuType(type)) {
        if (services.withdrawMarkingMenuRequest)
            services.withdrawMarkingMenuRequest();
    }
}

void TpHotkeyHandler::commandKey(int32_t type) {
    if (holding_) {
        (void)cancelHold();
        return;
    }
    if (isToolBusy())
        return;
    if (type == kEnterCommand) {
        if (TpSketchToolManager* manager = tools())
            manager->commitCropAndPolyline();
        return;
    }
    runCommand(type);
}
