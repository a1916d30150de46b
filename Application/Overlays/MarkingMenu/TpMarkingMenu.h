#pragma once

#include "Application/Overlays/MarkingMenu/ktMarkingMenu.h"

/// An application marking menu built from eight command ids in the reading
/// order of a three-by-three grid without its centre: north-west, north,
/// north-east, west, east, south-west, south, south-east. Each id's command
/// comes from the command catalogue; a zero id leaves its place empty. Its
/// users open it only while `enabled`. UI thread only.
class TpMarkingMenu : public ktMarkingMenu {
public:
    TpMarkingMenu(void* owner, int32_t id1, int32_t id2, int32_t id3, int32_t id4, int32_t id5,
                  int32_t id6, int32_t id7, int32_t id8);

    void setCommandIds(int32_t id1, int32_t id2, int32_t id3, int32_t id4, int32_t id5, int32_t id6,
                       int32_t id7, int32_t id8);
    /// The catalogue's command for the id at the position; nothing for 0 or
    /// when the catalogue has no command to give.
    void setCommandId(int32_t position, int32_t id);
    /// The item at the position shows normal or disabled.
    void setItemEnabled(int32_t position, bool enabled);

    bool enabled = true;
};
