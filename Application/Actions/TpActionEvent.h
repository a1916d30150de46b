#pragma once

#include "Application/Actions/ktActionEvent.h"

/// The base of every event class of the program; it adds nothing to
/// `ktActionEvent`.
class TpActionEvent : public ktActionEvent {
public:
    TpActionEvent() = default;
    ~TpActionEvent() override;
};
