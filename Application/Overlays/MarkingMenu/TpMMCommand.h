#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// The command id that stands for no command in lists of eight commands.
inline constexpr int32_t kMMNoCommand = 9999;

/// One command as the command catalogue hands it to a marking menu: the id
/// a pick returns, the tooltip and the three image names. The catalogue
/// shares its records by reference count (`retain`, `release`); a marking
/// menu keeps a copy of its own. UI thread only.
class TpMMCommand {
public:
    TpMMCommand() = default;
    TpMMCommand(int32_t id, const ktString::IString& tip, const ktString::IString& normal,
                const ktString::IString& rolledOver, const ktString::IString& disabled);
    /// Every field but the label, which the copy starts without.
    TpMMCommand(const TpMMCommand& other);
    TpMMCommand& operator=(const TpMMCommand& other);

    void retain() { ++refCount; }
    /// Deletes the record when the last holder lets it go.
    void release();

    void setExtra(int32_t a, int32_t b);
    void clearExtra();
    /// Sets `hasLabel` to whether the label is not empty.
    void setLabel(const ktString::IString& text);

    int32_t commandId = 0;
    ktString::IString tooltip;
    ktString::IString normalImage;
    ktString::IString rolledOverImage;
    ktString::IString disabledImage;
    bool extraSet = false;
    int32_t extraA = 0;
    int32_t extraB = 0;
    bool hasLabel = false;
    ktString::IString label;
    int32_t refCount = 0;
};
