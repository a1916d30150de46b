/*
 * Checks the life of a panel window and the register of open windows, with a fake factory in place
 * of the platform. Opening a panel asks the factory for an implementation and puts the panel in
 * the manager's list, and releasing the panel takes it out again. The manager is one shared
 * instance, so windows left over from one test would show up in the counts of the next.
 */
#include "Components/UI/ktUIPanelWindow.h"

#include "Components/UI/ktUIFakeMainWindow.h"
#include "Components/UI/ktUIWindowManager.h"
#include "Components/UI/tests/ktUITestSupport.h"

#include <gtest/gtest.h>

TEST(ktUIPanelWindow, OpenWithoutAnImplementationChangesNothing) {
    UITest::ScopedFactory factory;
    factory->makesPanels = false;
    // Compared with the earlier count and not with 0, since the manager is shared.
    const int before = ktUI::WindowManager::instance().count();
    kt::RefPtr<ktUI::PanelWindow> panel(new ktUI::PanelWindow);
    panel->setLayered(true);
    panel->open();
    EXPECT_TRUE(panel->isLayered());
    EXPECT_TRUE(panel->isPanel());
    EXPECT_FALSE(panel->isShown());
    EXPECT_FALSE(panel->isCreated());
    EXPECT_EQ(ktUI::WindowManager::instance().count(), before);
    // Hidden at once, result 0.
    panel->show();
    // With no implementation there is nothing to run, so the call returns at once instead of
    // blocking, and it still hides the panel.
    EXPECT_EQ(panel->runModal(), 0);
    EXPECT_FALSE(panel->isShown());
}

TEST(ktUIPanelWindow, RunModalAnswersWhatEndModalGaveAndHides) {
    UITest::ScopedFactory factory;
    kt::RefPtr<ktUI::PanelWindow> panel(new ktUI::PanelWindow);
    panel->open();
    panel->setMinimized(true, false);
    bool shownDuringRun = false;
    // Runs inside runModal and captures locals by reference, so it must not be called after the
    // test ends. It sees the panel restored, although it was minimized before the run.
    factory->lastPanelImpl()->onRunModal = [&] {
        shownDuringRun = panel->isShown() && !panel->isMinimized();
        panel->endModal(7);
    };
    // Drops the calls made while opening, so the log holds the modal run alone. Hiding comes after
    // endModal.
    factory->log.clear();
    EXPECT_EQ(panel->runModal(), 7);
    EXPECT_TRUE(shownDuringRun);
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(factory->log, std::vector<std::string>({"runModal", "endModal", "hide"}));
}

TEST(ktUIWindowManager, GroupsRealizedWindowsByOwner) {
    UITest::ScopedFactory factory;
    ktUI::WindowManager& manager = ktUI::WindowManager::instance();
    kt::RefPtr<ktUI::FakeMainWindow> mainA(new ktUI::FakeMainWindow);
    kt::RefPtr<ktUI::FakeMainWindow> mainB(new ktUI::FakeMainWindow);
    kt::RefPtr<ktUI::PanelWindow> p1(new ktUI::PanelWindow), p2(new ktUI::PanelWindow),
        p3(new ktUI::PanelWindow), loose(new ktUI::PanelWindow);
    p1->setOwner(mainA.get());
    p2->setOwner(mainB.get());
    p3->setOwner(mainA.get());
    // Opened out of numerical order so that the list shows registration order, p3 before p1. The
    // main windows are not opened and do not count.
    for (ktUI::PanelWindow* p : {p3.get(), p1.get(), p2.get(), loose.get()})
        p->open();
    // Registering twice is harmless.
    manager.registerWindow(p1.get());
    EXPECT_EQ(manager.count(), 4);

    ktDynArrayOf<ktUI::Window*> list;
    EXPECT_EQ(manager.windowsOf(mainA.get(), list), 2);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], p3.get()); // registration order
    EXPECT_EQ(list[1], p1.get());
    // The list is replaced here, not extended: two entries become one.
    EXPECT_EQ(manager.windowsOf(mainB.get(), list), 1);
    EXPECT_EQ(list[0], p2.get());
    EXPECT_EQ(manager.windowsOf(loose.get(), list), 0);
    EXPECT_EQ(list.size(), 1); // untouched for an owner that never had a window

    p1.reset();
    p3.reset();
    // mainA once had windows, so its answer is an empty list. An owner unknown to the manager,
    // like loose above, leaves the caller's list as it was.
    EXPECT_EQ(manager.windowsOf(mainA.get(), list), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(manager.count(), 2);
    // Unregistering a window never registered is harmless.
    manager.unregisterWindow(mainA.get());
    EXPECT_EQ(manager.count(), 2);
}
