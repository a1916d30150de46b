#pragma once

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/Base/Utility/ktString.h"

namespace ktUI {

class Color;
class Image;
class WindowLayoutItem;

/// The look of a layout item: a state (0 normal, 1 under the pointer, 2
/// pressed, 3 disabled), the current colour and image the drawing code
/// reads, a hidden flag, and a dirty flag set by every change of look and
/// cleared by the update walk. Items hold their representation by
/// reference.
/// Threads: UI thread only.
class WindowLayoutItemRep : public kt::ReferenceCount {
public:
    enum State : int { Normal = 0, Over = 1, Pressed = 2, Disabled = 3 };

    explicit WindowLayoutItemRep(const ktString::CString& name);
    ~WindowLayoutItemRep() override;
    WindowLayoutItemRep(const WindowLayoutItemRep&) = delete;
    WindowLayoutItemRep& operator=(const WindowLayoutItemRep&) = delete;

    /// Stores the state; marks dirty when it changed.
    virtual void setState(int state);
    /// Disabled (3) for true, normal (0) for false.
    virtual void setDisabled(bool disabled);
    virtual bool isNative() const;
    virtual bool isGeneric() const;
    /// Drops the current image and colour and marks dirty.
    virtual void reset();
    /// Called by the update walk for the item; clears the dirty flag.
    virtual void update(WindowLayoutItem* item);
    /// True when the item's hit test must ask hitTest.
    virtual bool hasHitShape() const;
    /// Whether the point (relative to the item's origin) is on the shape.
    virtual bool hitTest(WindowLayoutItem* item, int x, int y);
    virtual void markDirty();

    /// Replace the current colour or image (no dirty marking).
    void setColor(Color* color);
    void setImage(Image* image);
    Color* color() const { return color_.get(); }
    Image* image() const { return image_.get(); }
    /// Marks dirty only when the value changes.
    void setHidden(bool hidden);
    bool isHidden() const { return hidden_; }
    int state() const { return state_; }
    bool isDisabled() const { return state_ == Disabled; }
    bool isDirty() const { return dirty_; }
    const ktString::CString& name() const { return name_; }

protected:
    void clearDirty() { dirty_ = false; }

private:
    ktString::CString name_;
    int state_ = Normal;
    kt::RefPtr<Color> color_;
    kt::RefPtr<Image> image_;
    bool hidden_ = false;
    bool dirty_ = true;
};

} // namespace ktUI
