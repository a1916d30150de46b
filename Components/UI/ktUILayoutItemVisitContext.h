#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktReferenceCount.h"

namespace ktUI {

class Window;
class WindowLayoutItem;

/// The kinds of walk over a layout tree.
struct VisitKind {
    enum : int {
        Update = 0,
        Draw = 1,
        Hit = 2,
        Custom = 3,
    };
};

/// The state of one walk over a layout tree (ktUI::WindowLayoutItem::visit):
/// its kind, the window whose visitItem takes part (may be null), the item
/// being visited, the path of items entered so far (outermost first; a
/// layout stays on it while its children are visited) and the continue
/// flag, whose clearing ends the walk after the current item.
///
/// Each kind has its class: WindowUpdateContext, WindowDrawContext,
/// WindowHitContext and the custom contexts derived from
/// IWindowCustomVisitContext. Contexts are reference counted and live for
/// one walk.
/// Threads: UI thread only.
class ILayoutItemVisitContext : public kt::ReferenceCount {
public:
    ~ILayoutItemVisitContext() override;

    bool isUpdate() const { return kind == VisitKind::Update; }
    bool isDraw() const { return kind == VisitKind::Draw; }
    bool isHit() const { return kind == VisitKind::Hit; }
    bool isCustom() const { return kind == VisitKind::Custom; }

    const int kind;
    Window* window;
    WindowLayoutItem* currentItem = nullptr;
    ktDynArrayOf<WindowLayoutItem*> path;
    bool continueVisit = true;

protected:
    ILayoutItemVisitContext(int visitKind, Window* visitWindow)
        : kind(visitKind), window(visitWindow) {}
};

} // namespace ktUI
