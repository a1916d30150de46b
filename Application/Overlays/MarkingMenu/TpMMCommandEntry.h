#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class TpMMCommand;

/// One entry of the command catalogue: the id, its localised label and its
/// image names, and the command record handed to marking menus, built on
/// first use and held (retained) by the entry. Copies share the command.
/// UI thread only.
class TpMMCommandEntry {
public:
    TpMMCommandEntry() = default;
    TpMMCommandEntry(const TpMMCommandEntry& other);
    TpMMCommandEntry& operator=(const TpMMCommandEntry& other);
    ~TpMMCommandEntry();

    /// Holds the command (retained), letting the previous one go.
    void setCommand(TpMMCommand* value);

    int32_t commandId = 0;
    TpMMCommand* command = nullptr;
    ktString::IString disabledImage;
    ktString::IString label;
    ktString::IString normalImage;
    ktString::IString rolledOverImage;
};
