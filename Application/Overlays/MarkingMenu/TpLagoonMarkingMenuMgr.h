#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// The factory lagoon marking menus by index 0-6: names, titles, the
/// overlay images of their hot spots and their default command ids, and
/// whether the user's own menus are kept in the marking-menu file. No state.
class TpLagoonMarkingMenuMgr {
public:
    virtual ~TpLagoonMarkingMenuMgr() = default;
    /// "MM" and the index.
    virtual ktString::IString menuName(int32_t index) const;
    /// The menu's title; empty outside 0-6.
    virtual ktString::IString menuTitle(int32_t index) const;
    /// The four overlay images; outside 0-6 the outputs stay as they are.
    virtual void overlayImages(int32_t index, ktString::IString& normal,
                               ktString::IString& disabled, ktString::IString& rolledOver,
                               ktString::IString& pressed) const;
    /// The eight default ids, north-west first, in reading order.
    virtual void defaultCommands(int32_t index, int32_t ids[8]) const = 0;
    /// False: the menus are the factory ones at every start.
    virtual bool keepsUserMenus() const { return false; }
};
