#pragma once

#include "Components/Base/Utility/ktUtilKeptThreadPool.h"

#include <gtest/gtest.h>

#include <memory>

/// The program installs its thread pools when it starts; a test binary that
/// includes this header gets the same for all its tests, so that their
/// passes run on helpers as in the program: pools of four threads whatever
/// the machine has, their helpers joined when the tests end.
class InstalledThreadPool : public testing::Environment {
public:
    void SetUp() override {
        pool_ = std::make_unique<ktUtil::KeptThreadPool>(4);
        background_ = std::make_unique<ktUtil::KeptThreadPool>(4);
        ktUtil::ThreadPool::install(pool_.get(), background_.get());
    }
    void TearDown() override {
        ktUtil::ThreadPool::install(nullptr);
        background_.reset();
        pool_.reset();
    }

private:
    std::unique_ptr<ktUtil::KeptThreadPool> pool_;
    std::unique_ptr<ktUtil::KeptThreadPool> background_;
};

inline testing::Environment* const kInstalledThreadPool =
    testing::AddGlobalTestEnvironment(new InstalledThreadPool);
