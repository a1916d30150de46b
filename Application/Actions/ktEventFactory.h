#pragma once

#include <cstdint>

class ktActionEvent;

/// Rebuilds recorded events from their type id when a recording is read.
/// Threads: UI thread only.
class ktEventFactory {
public:
    virtual ~ktEventFactory();
    /// A new event of the class with that type id, all fields 0; null when
    /// no class has it. The caller owns the event.
    virtual ktActionEvent* create(uint16_t typeId) = 0;

protected:
    ktEventFactory() = default;
};
