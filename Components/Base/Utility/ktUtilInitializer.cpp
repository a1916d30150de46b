#include "Components/Base/Utility/ktUtilInitializer.h"

#include "Components/Base/Utility/ktDList.h"
#include "Components/Base/Utility/ktDynArray.h"

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

namespace ktUtil {

namespace {

struct Dependency {
    Initializer* dependent;
    Initializer* dependency;
};

// Process-wide lists, created on first use. Plain pointers are constant-
// initialised, so registrations made by static objects of other translation
// units in any order find them in a defined state.
ktDynArrayOf<Initializer*>* registrations = nullptr;
ktDListOf<Dependency>* dependencies = nullptr;
ktDynArrayOf<Initializer*>* started = nullptr;

// Length of a dependency cycle reachable in the dependency list, or 0 when
// the dependencies form none. A cycle would make the breadth-first ordering
// walk below endless, so it is looked for first with a depth-first search.
int32_t findCycleLength() {
    if (!dependencies)
        return 0;
    std::map<Initializer*, std::vector<Initializer*>> edges;
    for (const Dependency& d : *dependencies)
        edges[d.dependent].push_back(d.dependency);

    enum class Mark { Unvisited, OnPath, Done };
    std::map<Initializer*, Mark> marks;
    std::vector<Initializer*> path;
    struct Frame {
        Initializer* node;
        size_t nextEdge;
    };
    for (const auto& start : edges) {
        if (marks[start.first] != Mark::Unvisited)
            continue;
        std::vector<Frame> stack{{start.first, 0}};
        marks[start.first] = Mark::OnPath;
        path.assign(1, start.first);
        while (!stack.empty()) {
            Frame& top = stack.back();
            auto it = edges.find(top.node);
            if (it != edges.end() && top.nextEdge < it->second.size()) {
                Initializer* next = it->second[top.nextEdge++];
                Mark& mark = marks[next];
                if (mark == Mark::OnPath) {
                    auto first = std::find(path.begin(), path.end(), next);
                    return static_cast<int32_t>(path.end() - first);
                }
                if (mark == Mark::Unvisited) {
                    mark = Mark::OnPath;
                    path.push_back(next);
                    stack.push_back({next, 0});
                }
                continue;
            }
            marks[top.node] = Mark::Done;
            path.pop_back();
            stack.pop_back();
        }
    }
    return 0;
}

void forgetRegistrations() {
    delete registrations;
    registrations = nullptr;
    delete dependencies;
    dependencies = nullptr;
}

} // namespace

Initializer::Initializer() {
    registerSelf();
}

Initializer::~Initializer() = default;

void Initializer::shutdown() {}

void Initializer::registerSelf() {
    if (!registrations)
        registrations = new ktDynArrayOf<Initializer*>;
    registrations->pushBack(this);
}

void Initializer::dependsOn(Initializer* other) {
    if (!dependencies)
        dependencies = new ktDListOf<Dependency>;
    dependencies->pushBack(Dependency{this, other});
}

Error Initializer::runAll() {
    if (!registrations)
        return Error();

    if (int32_t length = findCycleLength()) {
        forgetRegistrations();
        return Error(1, "Start-up initialisers depend on each other in a cycle of %d; none was run",
                     static_cast<int>(length));
    }

    // Ordering walk: every initialiser counts how many ways reach it, once for
    // itself and once through every chain of dependencies; the most reached
    // run first, so a dependency always runs before its dependents.
    std::deque<Initializer*> queue(registrations->begin(), registrations->end());
    for (Initializer* initializer : *registrations)
        initializer->visitCount_ = 0;
    while (!queue.empty()) {
        Initializer* front = queue.front();
        queue.pop_front();
        ++front->visitCount_;
        if (dependencies)
            for (const Dependency& d : *dependencies)
                if (d.dependent == front)
                    queue.push_back(d.dependency);
    }
    std::stable_sort(
        registrations->begin(), registrations->end(),
        [](const Initializer* a, const Initializer* b) { return a->visitCount_ > b->visitCount_; });

    Error result;
    if (!started) {
        started = new ktDynArrayOf<Initializer*>;
        started->reserve(registrations->size());
    }
    for (Initializer* initializer : *registrations) {
        Error error = initializer->run();
        started->insert(started->begin(), initializer);
        if (error.isError())
            result = error;
    }

    forgetRegistrations();
    return result;
}

void Initializer::shutdownAll() {
    if (!started)
        return;
    for (Initializer* initializer : *started)
        initializer->shutdown();
    delete started;
    started = nullptr;
}

} // namespace ktUtil
