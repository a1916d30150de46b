#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/UI/ktUIEntity.h"
#include "Components/UI/ktUIRectangle.h"

namespace ktUI {

class ToolkitControlImpl;
class ToolkitImpl;
class Window;

/// A control drawn by the platform, not by the toolkit, inside an owner
/// window: the portable half that keeps its geometry (owner window
/// coordinates) and visibility, and the implementation the factory makes
/// for it. The implementation belongs to the native side and announces its
/// end; the control then forgets it and returns to having none.
///
/// States: without implementation -> implementation attached (hidden, not
/// realized) -> realized. The owner's `realized` signal asks the factory for
/// an implementation (createImpl); a visible control is realized at once.
/// Showing or focusing a control that holds an implementation but is not
/// realized realizes that implementation; no second one is asked for.
/// Threads: UI thread only.
class NativeCommonControl : public Entity {
public:
    NativeCommonControl(const ktString::CString& name, Window* owner);
    ~NativeCommonControl() override;

    /// Emitted when the implementation went away.
    ktRTB::SignalOf<NativeCommonControl*> implDestroyed;
    /// Emitted when the implementation was created and shown the first
    /// time.
    ktRTB::SignalOf<NativeCommonControl*> realized;

    virtual void willRealize();
    virtual void didRealize();
    /// Stored; passed on to a realized implementation.
    virtual void setGeometry(const Rectangle& rectangle);
    /// Asks the factory for an implementation.
    virtual void createImpl() = 0;
    /// Stored; with an implementation, showing realizes it first.
    virtual void setVisible(bool visible);
    virtual void update();
    virtual void redraw();
    virtual bool isEditBox() const;
    /// willRealize, the implementation's create, realized and visible,
    /// didRealize, then `realized`.
    virtual void realize();

    /// Makes the implementation this control's and watches its end.
    void attachImpl(ToolkitControlImpl* impl);
    void realizeIfVisible();

    const ktString::CString& name() const { return name_; }
    Window* owner() const { return owner_; }
    ToolkitControlImpl* impl() const { return impl_; }
    const Rectangle& geometry() const { return geometry_; }
    bool isRealized() const { return isRealized_; }
    bool isVisible() const { return isVisible_; }

private:
    void onImplDestroyed(ToolkitImpl* impl);
    void onOwnerRealized(Window* owner);

    ktString::CString name_;
    Window* owner_;
    ToolkitControlImpl* impl_ = nullptr;
    ktRTB::Signal implTracking_;
    Rectangle geometry_{0.0, 0.0, 10.0, 10.0};
    bool isRealized_ = false;
    bool isVisible_ = true;
};

} // namespace ktUI
