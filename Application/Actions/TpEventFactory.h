#pragma once

#include "Application/Actions/ktEventFactory.h"

/// The program's event factory. It knows the events of this layer (scroll
/// 1, select 3, simple float 22, preview delta 30) by itself; the brush
/// tool's stroke events (28, 29, 31, 37, 38) join at start-up through
/// `registerEventClass`, since their classes live above this layer.
///
/// Threads: classes are registered at start-up; UI thread only.
class TpEventFactory : public ktEventFactory {
public:
    /// Makes a new event of one class, all fields 0.
    using Creator = ktActionEvent* (*)();

    TpEventFactory() = default;
    ~TpEventFactory() override;

    ktActionEvent* create(uint16_t typeId) override;

    /// Makes `creator` build the events of the type id from now on (null
    /// forgets the id). An id of this layer's own events cannot be replaced.
    /// False for such an id.
    static bool registerEventClass(uint16_t typeId, Creator creator);
};

/// The process-wide factory, built on first use and destroyed at exit.
ktEventFactory& eventFactory();
