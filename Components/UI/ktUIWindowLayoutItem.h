#pragma once

#include "Components/Base/Utility/ktLinearVector.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/UI/ktUIEntity.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIWindowInteractionHandler.h"

namespace ktUI {

class ILayoutItemVisitContext;
class IWindowCustomVisitContext;
class WindowDrawContext;
class WindowHitContext;
class WindowLayoutItemRep;
class WindowUpdateContext;

/// One named rectangle of a window's content: position (lower-left corner,
/// relative to the parent layout; y grows upward) and size, margins the
/// parent leaves around it, a label (also its tool tip), visible and
/// interactive flags and an optional representation that knows how it
/// looks. Layouts (ktUI::WindowLayout) hold their children by reference.
///
/// Setting the position or the size always sends a Geometry message (kind
/// 8), even with an unchanged value; setting the label sends a Label
/// message only when the text changes. An item without a size takes no
/// part in layout; one with positionSet keeps its place.
///
/// Walks (update, draw, hit test, custom) enter through visit; subclasses
/// act on them through the visitDraw / visitUpdate / visitHit / visitCustom
/// hooks (true: handled, the walk does not enter the item).
/// Threads: UI thread only.
class WindowLayoutItem : public Entity, public IWindowInteractionHandler {
public:
    explicit WindowLayoutItem(const ktString::CString& name);
    /// Releases the representation.
    ~WindowLayoutItem() override;

    /// Entry point of every walk: invisible items are skipped except by
    /// custom walks; then the kind's hook, and enter unless it handled the
    /// item.
    virtual void visit(ILayoutItemVisitContext& context);
    /// Takes the hit when the item is interactive, its rectangle holds the
    /// context's point (rounded) and its representation's shape, if any,
    /// agrees: records the item and its enclosing layouts, and lets the walk
    /// continue only into a hit layout.
    virtual bool hitTest(WindowHitContext& context);
    virtual bool isLayout() const;
    /// The item's own action for the context's kind; true when it acted.
    virtual bool visitItem(ILayoutItemVisitContext& context);
    /// True when the representation is a native one.
    virtual bool isNative() const;
    /// Pushes the item on the path, lets the context's window (or the item
    /// itself) act on it, and pops it.
    virtual void enter(ILayoutItemVisitContext& context);
    virtual bool visitDraw(WindowDrawContext& context);
    virtual bool visitUpdate(WindowUpdateContext& context);
    virtual bool visitHit(WindowHitContext& context);
    virtual bool visitCustom(IWindowCustomVisitContext& context);

    const ktString::CString& name() const { return name_; }

    void setPosition(int x, int y) { setPosition(double(x), double(y)); }
    void setPosition(double x, double y);
    void setSize(int width, int height) { setSize(double(width), double(height)); }
    void setSize(double width, double height);
    /// Position and size with both flags, one Geometry message.
    void setGeometry(const Rectangle& rectangle);
    /// Position and size, whether or not they are set.
    Rectangle geometry() const { return Rectangle(position_, size_); }
    /// False (out-arguments untouched) while the position is not set; the
    /// int forms round halves away from zero.
    bool getPosition(int& x, int& y) const;
    bool getPosition(double& x, double& y) const;
    bool getSize(int& width, int& height) const;
    bool getSize(double& width, double& height) const;
    /// Clear the flag only; the stored values stay.
    void unsetPosition() { positionSet_ = false; }
    void unsetSize() { sizeSet_ = false; }
    const ktLinear::Point2d& position() const { return position_; }
    const ktLinear::Pair2d& size() const { return size_; }
    bool isPositionSet() const { return positionSet_; }
    bool isSizeSet() const { return sizeSet_; }

    void setMargins(int left, int top, int right, int bottom);
    void getMargins(int& left, int& top, int& right, int& bottom) const;

    /// Stores the text and sends a Label message when it differs.
    void setLabel(const ktString::IString& label);
    const ktString::IString& label() const { return label_; }

    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    void setInteractive(bool interactive) { interactive_ = interactive; }
    bool isInteractive() const { return interactive_; }

    /// Holds the representation (may be null) instead of the current one.
    void setRep(WindowLayoutItemRep* rep);
    WindowLayoutItemRep* rep() const { return rep_.get(); }

private:
    ktString::CString name_;
    ktLinear::Point2d position_{0.0, 0.0};
    ktLinear::Pair2d size_{0.0, 0.0};
    kt::RefPtr<WindowLayoutItemRep> rep_;
    int margins_[4] = {0, 0, 0, 0};
    ktString::IString label_;
    bool interactive_ = true;
    bool visible_ = true;
    bool positionSet_ = false;
    bool sizeSet_ = false;
};

} // namespace ktUI
