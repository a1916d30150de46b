#include "Application/Online/TpNotificationPane.h"

#include "Application/Online/TpNotificationPaneController.h"
#include "Application/Panes/TpPaneGenericItemRep.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWebBrowser.h"
#include "Components/UI/ktUIWindowLayout.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowStyle.h"

using ktString::IString;

namespace {

constexpr int kPageWidth = TpNotificationPane::kWidth - 2 * TpNotificationPane::kBand;
constexpr int kPageHeight = kPageWidth;

TpPaneGenericItemRep* notificationLook(const char* name, const char16_t* picture) {
    auto* look = new TpPaneGenericItemRep(name);
    const IString image(picture);
    look->setStateImageNames(image, image, image, image);
    return look;
}

ktUI::WindowLayout* notificationLayout(const char* name, int orientation, int width, int height,
                                       int x, int y) {
    auto* layout = new ktUI::WindowLayout(name, orientation);
    layout->setSize(width, height);
    layout->setPosition(x, y);
    return layout;
}

} // namespace

TpNotificationPane::TpNotificationPane() {
    setColor(new ktUI::Color(255, 255, 255, 255));
    setLayered(true);
    setGeometry(ktUI::Rectangle(0, 0, kWidth, kHeight));
}

TpNotificationPane::~TpNotificationPane() = default;

ktUI::Rectangle TpNotificationPane::initialGeometry(const ktUI::Rectangle& host) {
    return ktUI::Rectangle(host.x() + (host.width() - kWidth) / 2,
                           host.y() + (host.height() - kHeight) / 2, kWidth, kHeight);
}

bool TpNotificationPane::savedGeometry(ktUI::Rectangle& geometry) {
    ktUI::Factory* factory = ktUI::Factory::instance();
    ktUI::Window* host = factory ? factory->mainWindow() : nullptr;
    ktUI::Rectangle frame;
    if (host)
        host->frame(frame);
    geometry = initialGeometry(frame);
    return true;
}

void TpNotificationPane::initialize() {
    TpPane::initialize();
    // The grey bands make the frame: the pane's corners stay square.
    style()->topLeftRadius = 0;
    style()->topRightRadius = 0;
    style()->bottomLeftRadius = 0;
    style()->bottomRightRadius = 0;
    ktUI::RootWindowLayout* root = rootLayout();

    ktUI::WindowLayout* mine =
        notificationLayout("MyRoot", ktUI::WindowLayout::Horizontal, kWidth, kHeight, 0, 0);
    ktUI::WindowLayout* left =
        notificationLayout("LeftShadow", ktUI::WindowLayout::Horizontal, kBand, kHeight, 0, 0);
    left->setRep(notificationLook("LeftShadowRep", u"notification_border_left.png"));
    ktUI::WindowLayout* middle = notificationLayout("MiddleRootArea", ktUI::WindowLayout::Vertical,
                                                    kPageWidth, kHeight, kBand, 0);
    ktUI::WindowLayout* right = notificationLayout("RightShadow", ktUI::WindowLayout::Horizontal,
                                                   kBand, kHeight, kWidth - kBand, 0);
    right->setRep(notificationLook("RightShadowRep", u"notification_border_right.png"));
    mine->append(left);
    mine->append(middle);
    mine->append(right);

    ktUI::WindowLayout* top = notificationLayout("TopShadow", ktUI::WindowLayout::Horizontal,
                                                 kPageWidth, kBand, 0, kHeight - kBand);
    top->setRep(notificationLook("TopShadowRep", u"notification_border_top.png"));
    ktUI::WindowLayout* background = notificationLayout("Background", ktUI::WindowLayout::Vertical,
                                                        kPageWidth, kHeight - kBand * 2, 0, kBand);
    ktUI::WindowLayout* bottom =
        notificationLayout("BottomShadow", ktUI::WindowLayout::Horizontal, kPageWidth, kBand, 0, 0);
    bottom->setRep(notificationLook("BottomShadowRep", u"notification_border_bottom.png"));
    middle->prepend(top);
    middle->prepend(background);
    middle->prepend(bottom);

    title_ = notificationLayout("NotificationPane.Title", ktUI::WindowLayout::Horizontal,
                                kPageWidth, kTitleHeight, 0, kPageHeight);
    title_->setInteractive(true);
    title_->setRep(notificationLook("TitleRep", u"gallery_title_bg.png"));
    browserContainer_ = notificationLayout("WebBrowserContainer", ktUI::WindowLayout::Horizontal,
                                           kPageWidth, kPageHeight, 0, 0);
    background->prepend(title_);
    background->prepend(browserContainer_);
    closeButton()->setPosition(kCloseX, kCloseY);
    title_->append(closeButton());

    root->append(mine);
    root->update();

    // The page area, in the pane's coordinates: inside the bands, under
    // the title.
    browser_ = new ktUI::WebBrowser("WebBrowser", this);
    browser_->setGeometry(ktUI::Rectangle(kBand, kBand, kPageWidth, kPageHeight));
    ktUI::Rectangle place;
    (void)savedGeometry(place);
    setGeometry(place);
}

bool TpNotificationPane::drawLayout(ktUI::WindowUpdateContext& context,
                                    ktUI::WindowLayout* layout) {
    if (!layout->rep() || layout->isRoot())
        return false;
    return drawItemDirtyParts(context, layout);
}

bool TpNotificationPane::isDragHandle(ktUI::WindowLayoutItem* item) {
    return item && title_ && item == title_;
}

void TpNotificationPane::loadContent() {
    auto* controller = dynamic_cast<TpNotificationPaneController*>(TpPane::controller());
    if (!controller)
        return;
    loadedUrl_ = controller->contentUrl();
    if (browser_)
        browser_->navigate(loadedUrl_);
}
