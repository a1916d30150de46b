#pragma once

#include "Components/Base/Utility/ktLinearVector.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUIEntity.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIWindowInteractionHandler.h"
#include "Components/UI/ktUIWindowPosAlgs.h"

namespace ktUI {

class EntityVisitor;
class ILayoutItemVisitContext;
class IWindowCustomVisitContext;
class NativeCommonControl;
class RootWindowLayout;
class ToolkitImpl;
class ToolkitWindowImpl;
class WindowDockStyle;
class WindowDockTargets;
class WindowDrawContext;
class WindowHitContext;
class WindowLayoutItem;
class WindowManager;
class WindowStyle;
class WindowUpdateContext;

/// The portable top-level window: a rectangle on the screen (its frame,
/// lower-left corner and size in toolkit screen coordinates, y up) whose
/// contents are a tree of layout items under one root layout, drawn and
/// hit-tested by walks over that tree. Windows are not nested; they relate
/// through their owner (kept by the window manager), docking (each window
/// has a dock style and two sets of dock relations: the windows it is
/// docked to and those docked to it) and position algorithms.
///
/// The native side is a ToolkitWindowImpl attached by `open` (panels ask
/// the factory) or by the binding (the main window). It belongs to the
/// native side; when it announces its end the window forgets it, emits
/// implementationDestroyed and from then on every operation that needs it
/// does nothing or answers false. A window without one is valid but inert.
///
/// Lifecycle: constructed -> implementation attached -> realized (shown,
/// created) <-> hidden / minimized -> closed -> destroyed. The destructor
/// unregisters the window from the window manager and ends every dock
/// relation other windows have with it; it does not close the native
/// window, which the binding owns.
/// Threads: UI thread only.
class Window : public Entity, public IWindowInteractionHandler {
public:
    Window();
    ~Window() override;

    /// Emitted with the window when its implementation went away.
    ktRTB::SignalOf<Window*> implementationDestroyed;
    /// Emitted by setGeometry when an implementation exists.
    ktRTB::SignalOf<Window*> geometryChanged;
    /// Emitted by realize.
    ktRTB::SignalOf<Window*> realized;
    /// Emitted by setScaleFactor with the new factor (after the hook
    /// scaleFactorChanged).
    ktRTB::SignalOf<Window*, float> scaleChanged;

    /// The entity line; the first time also the frame and the
    /// implementation, one level deeper.
    bool dump(DumpFile& file, int indent, const char* label) override;
    /// visitEntity.
    virtual void accept(EntityVisitor& visitor);
    /// When preVisit agrees: the root layout's walk, then postVisit.
    virtual void visit(ILayoutItemVisitContext& context);
    /// Asked by the binding before a geometry change the host makes; false.
    virtual bool geometryChanging(const Rectangle& current, const Rectangle& proposed);
    /// The root layout's walk with the context; the hit item or null.
    virtual WindowLayoutItem* hitTest(WindowHitContext* context);
    /// Every item a walk with this window reaches comes here: by the
    /// context's kind to visitDraw, visitUpdate, visitHit or visitCustom.
    virtual void visitItem(ILayoutItemVisitContext& context, WindowLayoutItem* item);
    /// Called by the binding after the native window was shown / before it
    /// is hidden.
    virtual void didShow();
    virtual void willHide();
    /// Passes this window to the visitor unless it is the visitor's own.
    virtual void visitEntity(EntityVisitor& visitor);
    /// Unless the context suppresses drawing, the item's own action.
    virtual void visitDraw(WindowDrawContext& context, WindowLayoutItem* item);
    virtual void visitUpdate(WindowUpdateContext& context, WindowLayoutItem* item);
    virtual bool visitHit(WindowHitContext& context, WindowLayoutItem* item);
    virtual bool visitCustom(IWindowCustomVisitContext& context, WindowLayoutItem* item);
    /// After every geometry change of a realized window: the position
    /// algorithms' windowMoved.
    virtual bool onGeometryChanged(Window* window);
    /// Hook after realize; nothing here.
    virtual void didRealize(Window* window);
    /// While the window is dragged: the position algorithms may change the
    /// proposed displacement; false refuses it.
    virtual bool constrainMove(double& dx, double& dy);
    virtual void invalidate(bool erase, const Rectangle& rectangle);
    virtual void update();
    virtual void redraw();
    virtual void updateToolTips();
    /// Activation reported by the binding; nothing here.
    virtual void activated(bool active);
    virtual bool isPanel() const;
    /// The root layout's geometry.
    virtual void frame(Rectangle& out) const;
    /// True asks the binding for tablet input; false here.
    virtual bool wantsTabletInput() const;
    /// (0, 0): no limit.
    virtual void minimumSize(ktLinear::Pair2d& size) const;
    virtual void maximumSize(ktLinear::Pair2d& size) const;
    /// Builds the native side and realizes the window.
    virtual void open() = 0;
    /// The implementation's show when there is one; then shown, and the
    /// minimized flags cleared, in any case.
    virtual void show();
    /// The implementation's hide when there is one; then not shown.
    virtual void hide();
    /// With an implementation: no longer created, this window's own
    /// handlers leave its realized and geometryChanged signals, and the
    /// implementation closes the native window.
    virtual void close();
    /// With an implementation: stores both flags and minimizes or restores
    /// the native window.
    virtual void setMinimized(bool minimized, bool bySystem);
    /// Keeps the native control, with a reference, in the root layout's
    /// list of controls laid over this window; a control calls it when it is
    /// made with this window as its owner, so it lives as long as the window.
    virtual void addNativeControl(NativeCommonControl* control);
    /// First step of realize; nothing here.
    virtual void initialize();
    /// Whether a walk may enter the root layout; true here.
    virtual bool preVisit(ILayoutItemVisitContext& context);
    virtual void postVisit(ILayoutItemVisitContext& context);
    /// Called by setScaleFactor before scaleChanged is emitted.
    virtual void scaleFactorChanged();

    /// Makes the implementation the window's native side and watches its
    /// end. The binding calls it; panels call it from open.
    void attachImplementation(ToolkitWindowImpl* implementation);
    /// initialize, registration with the window manager under the owner,
    /// the implementation's create, geometry changes routed to
    /// onGeometryChanged, shown and created, realized emitted, didRealize.
    /// Nothing without an implementation.
    void realize();

    RootWindowLayout* rootLayout() const { return rootLayout_.get(); }
    WindowStyle* style() const { return style_.get(); }
    /// Where the window may dock.
    WindowDockStyle* dockStyle() const { return dockStyle_.get(); }
    /// The windows docked to this one, each with its offset.
    WindowDockTargets* dockedHere() const { return dockedHere_.get(); }
    /// The windows this one is docked to.
    WindowDockTargets* dockTargets() const { return dockTargets_.get(); }
    WindowPosAlgs& positionAlgorithms() { return positionAlgorithms_; }
    ToolkitWindowImpl* implementation() const { return implementation_; }
    Window* owner() const { return owner_; }
    /// The window this one belongs to (panes: the main window). Set it before
    /// realize: the window manager groups windows by owner on registration.
    void setOwner(Window* owner) { owner_ = owner; }
    float scaleFactor() const { return scaleFactor_; }
    bool isMinimized() const { return minimized_; }
    bool isMinimizedBySystem() const { return minimizedBySystem_; }
    bool isShown() const { return shown_; }
    bool isCreated() const { return created_; }

    /// Sets the root layout's geometry (a Geometry message); with an
    /// implementation also the native window's, then geometryChanged.
    void setGeometry(const Rectangle& rectangle);
    /// Nothing when s is within 1e-6 of the current factor; otherwise
    /// stores it, calls scaleFactorChanged and emits scaleChanged.
    void setScaleFactor(float scale);
    /// v x scale (or v / scale) in single precision, plus 0.5, truncated.
    int toDevicePixels(int value) const;
    int fromDevicePixels(int value) const;
    /// A toolkit screen point to native screen coordinates, in place; false
    /// without an implementation.
    bool toScreen(ktLinear::Point2d& point) const;
    /// The usable area of the window's monitor; false without an
    /// implementation.
    bool workArea(Rectangle& area) const;
    bool workAreaSize(int& width, int& height) const;
    /// The interactive item under a window point (rounded: + 0.5,
    /// truncated), or null. No reference is added.
    WindowLayoutItem* itemAt(const ktLinear::Point2d& point);

protected:
    void setShown(bool shown) { shown_ = shown; }
    void setMinimizedFlags(bool minimized, bool bySystem) {
        minimized_ = minimized;
        minimizedBySystem_ = bySystem;
    }

private:
    void implementationEnded(ToolkitImpl* implementation);
    void forgetDockRelations(WindowManager* manager);
    void geometryDidChange(Window* window);

    ToolkitWindowImpl* implementation_ = nullptr;
    kt::RefPtr<RootWindowLayout> rootLayout_;
    kt::RefPtr<WindowStyle> style_;
    kt::RefPtr<WindowDockStyle> dockStyle_;
    kt::RefPtr<WindowDockTargets> dockedHere_;
    kt::RefPtr<WindowDockTargets> dockTargets_;
    WindowPosAlgs positionAlgorithms_;
    Window* owner_ = nullptr;
    float scaleFactor_ = 1.0f;
    bool minimized_ = false;
    bool minimizedBySystem_ = false;
    bool shown_ = false;
    bool created_ = false;
};

} // namespace ktUI
