#pragma once

#include "Components/UI/ktUINativeCommonControl.h"

namespace ktUI {

class ToolkitWebBrowserImpl;

/// A web page shown inside a panel by the platform. Where the platform has
/// no browser to embed, the implementation shows nothing and navigate does
/// nothing.
/// Threads: UI thread only.
class WebBrowser : public NativeCommonControl {
public:
    WebBrowser(const ktString::CString& name, Window* owner);
    ~WebBrowser() override;

    /// Passed to the implementation when there is one.
    virtual void navigate(const ktString::IString& address);

    void createImpl() override;
    ToolkitWebBrowserImpl* browserImpl() const;
};

} // namespace ktUI
