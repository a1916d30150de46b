#pragma once

#include "Application/Actions/TpSimpleFloatEvent.h"

/// The pen input of the selection actions (select, lasso, crop): the same
/// content as its base under its own type id and name.
class TpSelectEvent : public TpSimpleFloatEvent {
public:
    static constexpr uint16_t kTypeId = 3;

    TpSelectEvent() = default;
    TpSelectEvent(int8_t type, float x, float y) : TpSimpleFloatEvent(type, x, y) {}
    ~TpSelectEvent() override;

    void print(ktDebugTools::ktDebugOutput& output) const override;
    uint16_t typeId() const override { return kTypeId; }
    const char* name() const override { return "Select"; }
};
