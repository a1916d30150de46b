#include "UndoTestSupport.h"

namespace managertest {

std::vector<int32_t> UndoTest::handed;
bool UndoTest::answer = true;

void UndoTest::SetUp() {
    ManagerTest::SetUp();
    handed.clear();
    answer = true;
    previous_ = getPntUndoDatabase();
    list = new PntUndoList([](int32_t handle) {
        handed.push_back(handle);
        return answer;
    });
    setPntUndoDatabase(list);
}

void UndoTest::TearDown() {
    // Records hold stacks: they go before the stacks are dropped.
    setPntUndoDatabase(previous_);
    delete list;
    list = nullptr;
    ManagerTest::TearDown();
}

} // namespace managertest
