/*
 * Keeps a control's geometry and visibility while its platform implementation comes and goes. The
 * owner's realized signal leads to createImpl, attachImpl takes the implementation and watches it,
 * and realize creates it. When the implementation reports its end, the control drops the pointer
 * and can take another.
 */
#include "Components/UI/ktUINativeCommonControl.h"

#include "Components/Base/OS/ktLog.h"
#include "Components/UI/ktUILogChannels.h"
#include "Components/UI/ktUIToolkitImpl.h"
#include "Components/UI/ktUIWindow.h"

#include <utility>

namespace ktUI {

NativeCommonControl::NativeCommonControl(const ktString::CString& name, Window* owner)
    : name_(name), owner_(owner) {
    if (owner_) {
        // The owner keeps the control: a pane that drops its pointer early
        // still has its field over it until the pane itself goes.
        owner_->addNativeControl(this);
        ktRTB::connect(owner_->realized,
                       ktRTB::makeFunction(this, &NativeCommonControl::onOwnerRealized),
                       connections);
    }
}

NativeCommonControl::~NativeCommonControl() {
    // The watch ends before controlGone runs, so that the implementation's end cannot call back
    // into a control being destroyed.
    implTracking_.disconnectAll();
    if (ToolkitControlImpl* impl = std::exchange(impl_, nullptr))
        impl->controlGone();
}

void NativeCommonControl::willRealize() {}

void NativeCommonControl::didRealize() {}

void NativeCommonControl::setGeometry(const Rectangle& rectangle) {
    geometry_ = rectangle;
    if (impl_ && isRealized_)
        impl_->setGeometry(rectangle);
}

void NativeCommonControl::setVisible(bool visible) {
    isVisible_ = visible;
    if (!impl_)
        return;
    if (visible) {
        // The held implementation is realized; asking the factory again
        // would leave this one behind.
        if (!isRealized_)
            realize();
        impl_->show();
    } else {
        impl_->hide();
    }
}

void NativeCommonControl::update() {
    if (impl_)
        impl_->update();
}

void NativeCommonControl::redraw() {
    if (impl_)
        impl_->redraw();
}

bool NativeCommonControl::isEditBox() const {
    return false;
}

// The flags are set before didRealize and the signal, so a setGeometry call made from either
// already reaches the implementation.
void NativeCommonControl::realize() {
    if (!impl_)
        return;
    willRealize();
    impl_->create();
    isVisible_ = true;
    isRealized_ = true;
    didRealize();
    realized.emit(this);
}

// The old watch must go first, or the end of the former implementation would clear the pointer to
// the new one. Null just detaches.
void NativeCommonControl::attachImpl(ToolkitControlImpl* impl) {
    implTracking_.disconnectAll();
    impl_ = impl;
    if (impl_)
        ktRTB::connect(impl_->destroyed,
                       ktRTB::makeFunction(this, &NativeCommonControl::onImplDestroyed),
                       implTracking_);
}

void NativeCommonControl::realizeIfVisible() {
    if (isRealized_)
        return;
    if (isVisible_)
        realize();
}

// The state is reset before the signal, so listeners find no implementation. Visibility is kept,
// which lets realizeIfVisible realize a successor.
void NativeCommonControl::onImplDestroyed(ToolkitImpl*) {
    ktLog::log(kToolkitLogChannel, "EditBox toolkit impl destroyed: %p\n",
               static_cast<void*>(this));
    impl_ = nullptr;
    isRealized_ = false;
    implDestroyed.emit(this);
}

void NativeCommonControl::onOwnerRealized(Window*) {
    createImpl();
}

} // namespace ktUI
