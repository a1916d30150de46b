/*
 * Checks that the cloud service manager is one shared instance that offers no service, and that a
 * second round of calls answers like the first, each time emptying the list passed in.
 */
#include "Application/Shell/Win32/TpWinCloudServiceManager.h"

#include "Application/Shell/TpCloudService.h"

#include <gtest/gtest.h>

TEST(TpWinCloudServiceManager, OffersNoService) {
    TpCloudServiceManager* manager = TpWinCloudServiceManager::instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(TpWinCloudServiceManager::instance(), manager);
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(manager->cloudService(), nullptr);
        ktDynArrayOf<TpCloudService*> list;
        list.pushBack(nullptr); // a list is emptied first
        manager->services(list);
        EXPECT_EQ(list.size(), 0);
    }
}
