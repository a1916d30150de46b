/*
 * Checks two static functions of the notification pane with tables of cases: where the pane first
 * sits over its host, and which page address is shown at double resolution. Neither test creates a
 * pane or a controller.
 */
#include "Application/Online/TpNotificationPane.h"
#include "Application/Online/TpNotificationPaneController.h"

#include <gtest/gtest.h>

using ktString::IString;

// The pane stays 636 x 656 and half of the spare room goes on each side: for the 1680 x 1050 host,
// (1680 - 636) / 2 = 522 and (1050 - 656) / 2 = 197.
TEST(TpNotificationPane, CentredOnItsHost) {
    struct {
        ktUI::Rectangle host;
        double x, y;
    } cases[] = {
        {ktUI::Rectangle(0, 0, 1680, 1050), 522, 197},
        {ktUI::Rectangle(100, 50, 636, 656), 100, 50},
        // A host smaller than the pane: the pane overhangs it evenly.
        {ktUI::Rectangle(0, 0, 436, 456), -100, -100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host.width());
        const ktUI::Rectangle g = TpNotificationPane::initialGeometry(c.host);
        EXPECT_EQ(g.x(), c.x);
        EXPECT_EQ(g.y(), c.y);
        EXPECT_EQ(g.width(), 636);
        EXPECT_EQ(g.height(), 656);
    }
}

// The suffix goes before the extension of the last path part, so the dot in "v1.2" does not count.
TEST(TpNotificationPaneController, DoubleResolutionPagesCarryHd) {
    struct {
        const char* link;
        bool doubleResolution;
        const char* page;
    } cases[] = {
        {"/d/Notification/42/welcome.html", false, "/d/Notification/42/welcome.html"},
        {"/d/Notification/42/welcome.html", true, "/d/Notification/42/welcome_hd.html"},
        {"/d/v1.2/Notification/42/welcome", true, "/d/v1.2/Notification/42/welcome"},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_STREQ(TpNotificationPaneController::contentUrlFor(IString(c.link, ktString::UTF8),
                                                                 c.doubleResolution)
                         .asUTF8(),
                     c.page);
    }
}
