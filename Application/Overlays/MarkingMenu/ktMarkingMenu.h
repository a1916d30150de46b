#pragma once

#include <array>
#include <cstdint>
#include <map>

class TpMMCommand;
class ktWinMarkMenu;

/// An application marking menu: up to eight catalogue commands at the
/// eight main compass points (the even positions 0-14) of a screen menu
/// that opens unclamped where it is asked to. Owns its command copies and
/// its menu; `owner` is kept for the user and never used here. UI thread
/// only.
class ktMarkingMenu {
public:
    explicit ktMarkingMenu(void* owner);
    virtual ~ktMarkingMenu();
    ktMarkingMenu(const ktMarkingMenu&) = delete;
    /// Takes the other menu's commands position by position, and its owner.
    ktMarkingMenu& operator=(const ktMarkingMenu& other);

    /// Keeps a copy of the command at the position and shows it there: a new
    /// image item, or the item already there updated in place.
    void setCommand(int32_t position, const TpMMCommand& command);
    /// Forgets the position's command; its item stays.
    void clearCommand(int32_t position);
    const TpMMCommand* command(int32_t position) const;
    /// Position -> command id (0 for an empty position) for the eight
    /// positions.
    void commands(std::map<int32_t, int32_t>& out) const;
    ktWinMarkMenu& markMenu() const { return *menu_; }
    /// The first of the eight positions (north first, then clockwise) whose
    /// item is the menu's current item; 4 when none is.
    int32_t highlightedPosition() const;
    void setItemVisible(int32_t position, bool visible);
    void setItemRadius(int32_t radius);
    void setInnerRadius(int32_t radius);
    void* owner() const { return owner_; }

    /// The eight positions in the order their items are added: north,
    /// north-east, east, south-east, south, south-west, west, north-west.
    static const std::array<int32_t, 8> kPositions;

protected:
    std::array<TpMMCommand*, 18> slots_{};
    ktWinMarkMenu* menu_;
    void* owner_;
};
