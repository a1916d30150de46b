/*
 * Ties the tree of layout items, the native implementation and the dock relations of a top-level
 * window together. Native operations pass through implementation_, which may be null at any time,
 * so each use tests it first. An implementation is attached before realize, which registers the
 * window, builds the native side and routes geometryChanged to the position algorithms. Walks
 * enter through the root layout, and visitItem sorts the items they reach by the kind of context.
 * The frame is stored in the root layout, not in the window.
 */
#include "Components/UI/ktUIWindow.h"
#include "Components/UI/ktUIDisplayScale.h"

#include "Components/Base/Utility/ktLinearTolerance.h"
#include "Components/Base/OS/ktLog.h"
#include "Components/UI/ktUILogChannels.h"
#include "Components/UI/ktUIDumpFile.h"
#include "Components/UI/ktUIEntityVisitor.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIToolkitImpl.h"
#include "Components/UI/ktUIWindowCustomVisitContext.h"
#include "Components/UI/ktUIWindowDockStyle.h"
#include "Components/UI/ktUIWindowDockTargets.h"
#include "Components/UI/ktUIWindowDrawContext.h"
#include "Components/UI/ktUIWindowHitContext.h"
#include "Components/UI/ktUIWindowManager.h"
#include "Components/UI/ktUIWindowStyle.h"
#include "Components/UI/ktUIWindowUpdateContext.h"

namespace ktUI {

// The scale starts at the display's factor, which overrides the 1.0 default of the member. The
// objects made here are held by reference pointers until the destructor resets them.
Window::Window() : scaleFactor_(displayScale()) {
    style_ = new WindowStyle;
    dockStyle_ = new WindowDockStyle;
    dockedHere_ = new WindowDockTargets;
    dockTargets_ = new WindowDockTargets;
    rootLayout_ = new RootWindowLayout;
}

// The order matters: dock relations are ended while dockTargets_ and dockedHere_ still exist,
// since forgetDockRelations reads both.
Window::~Window() {
    WindowManager* manager = WindowManager::existing();
    if (manager)
        manager->unregisterWindow(this);
    forgetDockRelations(manager);
    // A native side that outlives the window must not reach it any more.
    ToolkitWindowImpl* implementation = implementation_;
    // Cleared before windowGone, so if the native side deletes itself in that call,
    // implementationEnded finds no match and emits nothing from a window half taken down.
    implementation_ = nullptr;
    if (implementation)
        implementation->windowGone();
    owner_ = nullptr;
    rootLayout_.reset();
    dockStyle_.reset();
    dockedHere_.reset();
    dockTargets_.reset();
    style_.reset();
    created_ = false;
    positionAlgorithms_.clear();
    implementationDestroyed.disconnectAll();
    geometryChanged.disconnectAll();
    realized.disconnectAll();
    scaleChanged.disconnectAll();
}

void Window::forgetDockRelations(WindowManager* manager) {
    // Other windows keep plain pointers to this one in their dock relations;
    // a relation left behind would be followed the next time they move.
    ktDynArrayOf<Window*> others;
    // Filled only because list asks for it; the loop below needs just the windows.
    ktDynArrayOf<DockAttribute*> relations;
    dockTargets_->list(others, relations);
    dockedHere_->list(others, relations);
    // The manager's windows are asked for as well, so the clean-up does not rest on this window's
    // own two sets alone. Without a manager, those sets are the only source.
    if (manager)
        manager->allWindows(others);
    for (Window* other : others) {
        if (other == this)
            continue;
        // Both sets of the other window are cleared of this one, whichever way the relation ran.
        other->dockedHere_->remove(this);
        other->dockTargets_->remove(this);
    }
}

bool Window::dump(DumpFile& file, int indent, const char* label) {
    if (!Entity::dump(file, indent, label))
        return false;
    Rectangle rectangle;
    frame(rectangle);
    rectangle.dump(file, indent + 1, "frame");
    if (implementation_)
        implementation_->dump(file, indent + 1, nullptr);
    return true;
}

void Window::accept(EntityVisitor& visitor) {
    visitEntity(visitor);
}

void Window::visit(ILayoutItemVisitContext& context) {
    if (!preVisit(context))
        return;
    rootLayout_->visit(context);
    postVisit(context);
}

bool Window::geometryChanging(const Rectangle&, const Rectangle&) {
    return false;
}

// The walk leaves its result in the context. It starts at the root layout directly, so a preVisit
// that refuses does not stop hit testing.
WindowLayoutItem* Window::hitTest(WindowHitContext* context) {
    if (!context)
        return nullptr;
    rootLayout_->visit(*context);
    return context->hitItem;
}

// The casts are unchecked: a context's kind must match its real class, and a kind other than Draw,
// Update or Hit must belong to an IWindowCustomVisitContext.
void Window::visitItem(ILayoutItemVisitContext& context, WindowLayoutItem* item) {
    switch (context.kind) {
    case VisitKind::Draw:
        visitDraw(static_cast<WindowDrawContext&>(context), item);
        break;
    case VisitKind::Update:
        visitUpdate(static_cast<WindowUpdateContext&>(context), item);
        break;
    case VisitKind::Hit:
        visitHit(static_cast<WindowHitContext&>(context), item);
        break;
    default:
        visitCustom(static_cast<IWindowCustomVisitContext&>(context), item);
        break;
    }
}

void Window::didShow() {}

void Window::willHide() {}

void Window::visitEntity(EntityVisitor& visitor) {
    if (visitor.window != this)
        visitor.visitWindow(this);
}

void Window::visitDraw(WindowDrawContext& context, WindowLayoutItem* item) {
    if (!context.suppress)
        item->visitItem(context);
}

void Window::visitUpdate(WindowUpdateContext& context, WindowLayoutItem* item) {
    item->visitItem(context);
}

bool Window::visitHit(WindowHitContext& context, WindowLayoutItem* item) {
    return item->visitItem(context);
}

bool Window::visitCustom(IWindowCustomVisitContext& context, WindowLayoutItem* item) {
    return item->visitItem(context);
}

// The argument is not used; the algorithms are told about this window.
bool Window::onGeometryChanged(Window*) {
    return positionAlgorithms_.windowMoved(this);
}

void Window::didRealize(Window*) {}

bool Window::constrainMove(double& dx, double& dy) {
    return positionAlgorithms_.adjustMove(this, dx, dy);
}

void Window::invalidate(bool erase, const Rectangle& rectangle) {
    if (implementation_)
        implementation_->invalidate(erase, rectangle);
}

void Window::update() {
    if (implementation_)
        implementation_->update();
}

void Window::redraw() {
    if (implementation_)
        implementation_->redraw();
}

void Window::updateToolTips() {
    if (implementation_)
        implementation_->updateToolTips();
}

void Window::activated(bool) {}

bool Window::isPanel() const {
    return false;
}

void Window::frame(Rectangle& out) const {
    out = rootLayout_->geometry();
}

bool Window::wantsTabletInput() const {
    return false;
}

void Window::minimumSize(ktLinear::Pair2d& size) const {
    size.set(0.0, 0.0);
}

void Window::maximumSize(ktLinear::Pair2d& size) const {
    size.set(0.0, 0.0);
}

void Window::show() {
    if (implementation_)
        implementation_->show();
    shown_ = true;
    minimized_ = false;
    minimizedBySystem_ = false;
}

void Window::hide() {
    if (implementation_)
        implementation_->hide();
    shown_ = false;
}

// The handlers are cut before the native close, so geometry changes emitted while closing no
// longer reach onGeometryChanged. The native call comes last because it may end the
// implementation, and nothing here uses the pointer afterwards.
void Window::close() {
    if (!implementation_)
        return;
    created_ = false;
    realized.disconnectObject(this);
    geometryChanged.disconnectObject(this);
    implementation_->close();
}

// The flags are stored before the native call, so code called back from it already reads the new
// state. Without an implementation they stay unchanged.
void Window::setMinimized(bool minimized, bool bySystem) {
    if (!implementation_)
        return;
    minimized_ = minimized;
    minimizedBySystem_ = bySystem;
    implementation_->setMinimized(minimized);
}

void Window::addNativeControl(NativeCommonControl* control) {
    rootLayout_->addNativeControl(control);
}

void Window::initialize() {}

bool Window::preVisit(ILayoutItemVisitContext&) {
    return true;
}

void Window::postVisit(ILayoutItemVisitContext&) {}

void Window::scaleFactorChanged() {}

// A null implementation detaches the window without a new connection. An earlier implementation
// stays connected, but its end is ignored by implementationEnded.
void Window::attachImplementation(ToolkitWindowImpl* implementation) {
    implementation_ = implementation;
    if (implementation)
        ktRTB::connect(
            implementation->destroyed,
            ktRTB::makeFunction<ToolkitImpl*, Window>(this, &Window::implementationEnded),
            connections);
}

// Called from the base destructor of the implementation, when its derived parts are already gone,
// so the pointer may be compared but not used. An implementation that is no longer the current one
// is ignored.
void Window::implementationEnded(ToolkitImpl* implementation) {
    if (implementation != implementation_)
        return;
    ktLog::log(kToolkitLogChannel, "Window toolkit impl destroyed: %p\n", static_cast<void*>(this));
    // Cleared before the signal, so handlers see a window without a native side and their calls on
    // it do nothing native.
    implementation_ = nullptr;
    implementationDestroyed.emit(this);
}

// The owner must be set and the implementation attached by now, because registration and create
// both happen here.
void Window::realize() {
    if (!implementation_)
        return;
    initialize();
    WindowManager::instance().registerWindow(this);
    implementation_->create();
    // Removing the old handler first keeps a second realize from connecting it twice, which would
    // run the position algorithms twice for each change. On the first realize, changes made during
    // create go unrouted, as the connection follows it.
    geometryChanged.disconnectObject(this);
    ktRTB::connect(geometryChanged,
                   ktRTB::makeFunction<Window*, Window>(this, &Window::geometryDidChange),
                   connections);
    // Both flags are set before the signal, so its handlers and didRealize find the window shown
    // and created.
    shown_ = true;
    created_ = true;
    realized.emit(this);
    didRealize(this);
}

// Forwards to the virtual method, so an override in a derived window receives the signal.
void Window::geometryDidChange(Window* window) {
    onGeometryChanged(window);
}

// The root layout takes the rectangle first, so frame already answers the new one when the native
// side and the signal's handlers run. Without an implementation the rectangle is kept but nothing
// is emitted.
void Window::setGeometry(const Rectangle& rectangle) {
    rootLayout_->setGeometry(rectangle);
    if (!implementation_)
        return;
    implementation_->setGeometry(rectangle);
    geometryChanged.emit(this);
}

void Window::setScaleFactor(float scale) {
    if (isNearlyEqual(scale, scaleFactor_, ktLinear::floatDistanceTolerance))
        return;
    // Stored before the hook and the signal, so both can convert pixels with the new factor.
    scaleFactor_ = scale;
    scaleFactorChanged();
    scaleChanged.emit(this, scale);
}

// At scale 1.25 a value of 10 gives 12.5 + 0.5 = 13.
int Window::toDevicePixels(int value) const {
    return static_cast<int>(static_cast<float>(value) * scaleFactor_ + 0.5f);
}

// At scale 1.25 a value of 13 gives 10.4 + 0.5 = 10.9, truncated to 10. The factor must not be 0.
int Window::fromDevicePixels(int value) const {
    return static_cast<int>(static_cast<float>(value) / scaleFactor_ + 0.5f);
}

// On false the point is left as it was, so the caller must test the answer before taking it as
// native coordinates.
bool Window::toScreen(ktLinear::Point2d& point) const {
    if (!implementation_)
        return false;
    implementation_->toScreen(point);
    return true;
}

bool Window::workArea(Rectangle& area) const {
    if (!implementation_)
        return false;
    implementation_->workArea(area);
    return true;
}

bool Window::workAreaSize(int& width, int& height) const {
    if (!implementation_)
        return false;
    implementation_->workAreaSize(width, height);
    return true;
}

// The context lives only for this call; the item found is read from it before it is released.
WindowLayoutItem* Window::itemAt(const ktLinear::Point2d& point) {
    kt::RefPtr<WindowHitContext> context(
        new WindowHitContext(this, truncateHalfUp(point.x), truncateHalfUp(point.y)));
    return hitTest(context.get());
}

} // namespace ktUI
