#pragma once

#include "Components/Base/OS/ktOSSystemInfo.h"
#include "Components/Base/Utility/ktUtilKeptThreadPool.h"
#include "Components/Base/Utility/ktUtilWorkerTaskQueue.h"

/// The program's thread pools and task queue as the application object
/// installs them, sized to the processors the process may use (a run under
/// taskset -c 0 gets no helpers). A benchmark program that includes this
/// header has them from its start; they are joined when it ends.
struct ProgramThreads {
    ProgramThreads()
        : pool(ktOS::systemInfo().usableProcessorCount()),
          background(ktOS::systemInfo().usableProcessorCount()), queue(pool) {
        ktUtil::ThreadPool::install(&pool, &background);
        ktUtil::ThreadedTaskQueue::install(&queue);
    }
    ~ProgramThreads() {
        ktUtil::ThreadedTaskQueue::install(nullptr);
        ktUtil::ThreadPool::install(nullptr);
    }
    ProgramThreads(const ProgramThreads&) = delete;
    ProgramThreads& operator=(const ProgramThreads&) = delete;

    ktUtil::KeptThreadPool pool;
    ktUtil::KeptThreadPool background;
    ktUtil::WorkerTaskQueue queue;
};

inline ProgramThreads gProgramThreads;
