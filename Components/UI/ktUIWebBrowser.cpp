/*
 * Gets the native page control from the factory and passes addresses on to it.
 */
#include "Components/UI/ktUIWebBrowser.h"

#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIToolkitImpl.h"

namespace ktUI {

ToolkitWebBrowserImpl::ToolkitWebBrowserImpl(WebBrowser* browser) : ToolkitControlImpl(browser) {}

WebBrowser::WebBrowser(const ktString::CString& name, Window* owner)
    : NativeCommonControl(name, owner) {}

WebBrowser::~WebBrowser() = default;

// The address is not kept here: a call made before createImpl has attached an implementation has
// no later effect.
void WebBrowser::navigate(const ktString::IString& address) {
    if (ToolkitWebBrowserImpl* b = browserImpl())
        b->navigate(address);
}

// A repeated call keeps the implementation already attached. When none could be made, a later call
// tries again.
void WebBrowser::createImpl() {
    if (impl()) {
        realizeIfVisible();
        return;
    }
    Factory* factory = Factory::instance();
    ToolkitWebBrowserImpl* made = factory ? factory->createWebBrowserImpl(this) : nullptr;
    if (!made)
        return;
    attachImpl(made);
    realizeIfVisible();
}

// Null when nothing is attached or when the implementation is of another kind.
ToolkitWebBrowserImpl* WebBrowser::browserImpl() const {
    return dynamic_cast<ToolkitWebBrowserImpl*>(impl());
}

} // namespace ktUI
