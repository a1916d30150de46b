#pragma once

#include "Application/Panes/TpPane.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUIRectangle.h"

namespace ktUI {
class WebBrowser;
class WindowLayout;
} // namespace ktUI

/// The pane that shows the installed notification: a fixed 636 x 656 frame
/// of grey bands around a 608 x 608 page, under a title bar that carries
/// the close button and by which the pane is dragged. The page goes to the
/// toolkit's web-browser control, which on this system shows nothing (the
/// pane keeps the address it loaded); downloaded pages are never run.
///
/// Ownership: made by the pane manager in its notification slot, driven by
/// `TpNotificationPaneController`.
/// Threads: UI thread only.
class TpNotificationPane : public TpPane {
public:
    static constexpr int kWidth = 636;
    static constexpr int kHeight = 656;
    /// Width of each grey band around the page.
    static constexpr int kBand = 14;
    static constexpr int kTitleHeight = 20;
    /// The close button's place in the title bar, from its bottom left.
    static constexpr int kCloseX = 588;
    static constexpr int kCloseY = 3;

    TpNotificationPane();
    ~TpNotificationPane() override;

    void initialize() override;
    /// The title bar moves the pane.
    bool isDragHandle(ktUI::WindowLayoutItem* item) override;
    /// The bands and the title bar are layouts with looks of their own.
    bool drawLayout(ktUI::WindowUpdateContext& context, ktUI::WindowLayout* layout) override;
    /// The first place: centred on the main window.
    bool savedGeometry(ktUI::Rectangle& geometry) override;

    /// The pane's place centred on a host rectangle (toolkit coordinates).
    static ktUI::Rectangle initialGeometry(const ktUI::Rectangle& host);

    /// Hands the controller's page to the browser control.
    void loadContent();
    /// The page the browser was last given; empty before.
    const ktString::IString& loadedUrl() const { return loadedUrl_; }
    ktUI::WebBrowser* browser() const { return browser_.get(); }

private:
    ktUI::WindowLayout* title_ = nullptr;
    ktUI::WindowLayout* browserContainer_ = nullptr;
    kt::RefPtr<ktUI::WebBrowser> browser_;
    ktString::IString loadedUrl_;
};
