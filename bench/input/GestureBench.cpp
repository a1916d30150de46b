// Touch contacts on their way to the gestures, each beside the worker the
// recognisers would have with a 1 ms polling wait (the reference), the two
// interleaved in one iteration on the same contacts:
//
// BM_ContactToGestureLatency: one contact enqueued into an idle recogniser
// set, timed until its gesture has it. Ours wakes the worker through a
// condition variable; the reference sleeps 1 ms whenever its queue is
// empty, so a contact waits up to a millisecond.
//
// BM_IdleWorkerCpu: both workers left idle for 1 s; the counters give the
// CPU time each took (the reference wakes about 1000 times a second, ours
// not at all).
//
// Counters: our and the reference's time, and the ratio reference time /
// our time (above 1: we are faster).

#include "Application/Input/RecognizerSet.h"
#include "Application/Input/TpGesture.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Notes that a contact arrived.
class ArrivalGesture : public TpGesture {
public:
    explicit ArrivalGesture(std::atomic<int>& arrived) : arrived_(arrived) {}
    bool onContact(const TouchContact&) override {
        arrived_.fetch_add(1, std::memory_order_release);
        return false;
    }
    void reset() override {}

private:
    std::atomic<int>& arrived_;
};

// The worker with the polling wait: the same queue under a lock, 1 ms
// sleeps while it is empty.
class PollingWorker {
public:
    explicit PollingWorker(std::atomic<int>& arrived) : gesture_(arrived) {
        thread_ = std::thread([this] { loop(); });
    }
    ~PollingWorker() {
        stopping_ = true;
        thread_.join();
    }
    void enqueue(const TouchContact& c) {
        std::lock_guard guard(lock_);
        queue_.push_back(c);
    }

private:
    void loop() {
        while (!stopping_) {
            TouchContact c;
            bool have = false;
            {
                std::lock_guard guard(lock_);
                if (!queue_.empty()) {
                    c = queue_.front();
                    queue_.pop_front();
                    have = true;
                }
            }
            if (have)
                gesture_.onContact(c);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ArrivalGesture gesture_;
    std::mutex lock_;
    std::deque<TouchContact> queue_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

std::unique_ptr<RecognizerSet> arrivalSet(std::atomic<int>& arrived) {
    std::vector<std::unique_ptr<TpGesture>> gestures;
    gestures.push_back(std::make_unique<ArrivalGesture>(arrived));
    auto set = std::make_unique<RecognizerSet>(std::move(gestures));
    (void)set->start();
    return set;
}

double waitFor(std::atomic<int>& arrived, int expected, Clock::time_point start) {
    while (arrived.load(std::memory_order_acquire) < expected)
        std::this_thread::yield();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_ContactToGestureLatency(benchmark::State& state) {
    std::atomic<int> oursArrived{0};
    std::atomic<int> refArrived{0};
    auto ours = arrivalSet(oursArrived);
    PollingWorker reference(refArrived);
    TouchContact c;
    double oursTime = 0.0;
    double refTime = 0.0;
    int n = 0;
    for (auto _ : state) {
        ++n;
        // Both idle before each contact, as a finger's first report finds them.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Clock::time_point start = Clock::now();
        ours->enqueue(c);
        oursTime += waitFor(oursArrived, n, start);
        start = Clock::now();
        reference.enqueue(c);
        refTime += waitFor(refArrived, n, start);
    }
    state.counters["ours_us"] = oursTime / n * 1e6;
    state.counters["reference_us"] = refTime / n * 1e6;
    state.counters["ratio"] = oursTime > 0 ? refTime / oursTime : 0.0;
}
BENCHMARK(BM_ContactToGestureLatency)->Iterations(200)->Repetitions(3);

void BM_IdleWorkerCpu(benchmark::State& state) {
    std::atomic<int> arrived{0};
    double oursCpu = 0.0;
    double refCpu = 0.0;
    for (auto _ : state) {
        {
            auto ours = arrivalSet(arrived);
            const double before = processCpuSeconds();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            oursCpu += processCpuSeconds() - before;
        }
        {
            PollingWorker reference(arrived);
            const double before = processCpuSeconds();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            refCpu += processCpuSeconds() - before;
        }
    }
    const double n = double(state.iterations());
    state.counters["ours_cpu_ms"] = oursCpu / n * 1e3;
    state.counters["reference_cpu_ms"] = refCpu / n * 1e3;
    state.counters["ratio"] = oursCpu > 0 ? refCpu / oursCpu : 0.0;
}
BENCHMARK(BM_IdleWorkerCpu)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

} // namespace
