/*
 * Checks the factory's rules for the global instance, its cursor cache and the objects it makes
 * without a platform behind them. At most one factory can be global, and destroying it clears the
 * instance. Cursors are cached by name and owned by the cache, so a caller who needs one longer
 * must hold a reference. With the base factory, windows, timers and cursors get no implementation,
 * and their operations do nothing or report failure.
 */
#include "Components/UI/ktUIFactory.h"

#include "Components/UI/ktUICursor.h"
#include "Components/UI/ktUIError.h"
#include "Components/UI/ktUIFakeMainWindow.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUITimer.h"
#include "Components/UI/ktUIWindowManager.h"
#include "Components/UI/tests/ktUITestSupport.h"

#include <gtest/gtest.h>

TEST(ktUIFactory, OneGlobalFactoryAtATime) {
    EXPECT_EQ(ktUI::Factory::instance(), nullptr);
    {
        kt::RefPtr<ktUI::Factory> first(new ktUI::Factory(true));
        EXPECT_EQ(ktUI::Factory::instance(), first.get());
        // The constructor throws, so the half-made object is discarded, and that must not disturb
        // the registration of the first factory.
        EXPECT_THROW(new ktUI::Factory(true), ktUI::ImplError);
        EXPECT_EQ(ktUI::Factory::instance(), first.get());
        // A factory that does not ask to be global may live beside it.
        kt::RefPtr<ktUI::Factory> local(new ktUI::Factory(false));
        EXPECT_EQ(ktUI::Factory::instance(), first.get());
        // Only the registered factory may clear the global pointer when it ends; this one never
        // was.
        local.reset();
        EXPECT_EQ(ktUI::Factory::instance(), first.get());
    }
    EXPECT_EQ(ktUI::Factory::instance(), nullptr);
}

TEST(ktUIFactory, CursorCacheAnswersTheSameCursorUntilCleared) {
    kt::RefPtr<ktUI::Factory> factory(new ktUI::Factory(true));
    ktUI::Cursor* arrow = factory->cursor(ktUI::Cursor::Arrow);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->refCount(), 1); // the cache's
    EXPECT_EQ(factory->cursor(ktUI::Cursor::Arrow), arrow);
    // A standard cursor is cached under a name as well, so the number and the name lead to the
    // same object.
    EXPECT_EQ(factory->findCursor(ktString::IString(u"com.trel.klv.cursors.arrow")), arrow);

    // Numbers without a standard cursor make nothing.
    for (int id : {6, 7, -1, 42})
        EXPECT_EQ(factory->cursor(id), nullptr) << id;

    // A file cursor is keyed by its name: the file is not looked at again.
    const ktString::IString name(u"brush.drag");
    ktUI::Cursor* drag = factory->cursor(name, ktString::IString(u"/nowhere/drag.png"), {1, 2});
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->isValid());
    // The name alone decides. The different path and point are ignored, and the cursor keeps the
    // file name from the first call.
    EXPECT_EQ(factory->cursor(name, ktString::IString(u"/elsewhere/other.cur"), {5, 5}), drag);
    EXPECT_EQ(drag->fileName(), ktString::IString(u"/nowhere/drag.png"));

    // A caller that keeps a cursor past clearing holds its own reference.
    kt::RefPtr<ktUI::Cursor> kept(arrow);
    factory->clearCursorCache();
    EXPECT_EQ(kept->refCount(), 1);
    EXPECT_EQ(factory->findCursor(ktString::IString(u"brush.drag")), nullptr);
    ktUI::Cursor* fresh = factory->cursor(ktUI::Cursor::Arrow);
    // The old cursor is still held here, so its address cannot be reused and differing pointers
    // prove that a new object was made.
    EXPECT_NE(fresh, kept.get());
    EXPECT_EQ(fresh->name(), kept->name());
}

TEST(ktUIFactory, TheBaseFactoryMakesInertObjects) {
    kt::RefPtr<ktUI::Factory> factory(new ktUI::Factory(true));
    EXPECT_EQ(factory->mainWindow(), nullptr);
    EXPECT_EQ(factory->screen(), nullptr);
    kt::RefPtr<ktUI::FakeMainWindow> main(new ktUI::FakeMainWindow);
    factory->setMainWindow(main.get());
    // The base factory ignores the window it is given.
    EXPECT_EQ(factory->mainWindow(), nullptr);

    kt::RefPtr<ktUI::PanelWindow> panel(new ktUI::PanelWindow);
    panel->open();
    EXPECT_EQ(panel->implementation(), nullptr);
    EXPECT_FALSE(panel->isShown());
    EXPECT_FALSE(ktUI::WindowManager::instance().isRegistered(panel.get()));
    panel->setGeometry(ktUI::Rectangle(1, 2, 3, 4));
    panel->setMinimized(true, false);
    EXPECT_FALSE(panel->isMinimized());
    ktLinear::Point2d p(1, 1);
    EXPECT_FALSE(panel->toScreen(p));
    // Without an implementation there is no loop to run, so the call returns 0 at once instead of
    // blocking.
    EXPECT_EQ(panel->runModal(), 0);

    kt::RefPtr<ktUI::Timer> timer(new ktUI::Timer(0.1));
    timer->start();
    timer->stop();
    EXPECT_EQ(timer->implementation(), nullptr);

    ktUI::Cursor* cursor = factory->cursor(ktUI::Cursor::PointHand);
    EXPECT_FALSE(cursor->apply());
    EXPECT_EQ(cursor->implementation(), nullptr);
}
