#include "Application/Overlays/MarkingMenu/TpLagoonMarkingMenuMgrAtlas.h"

#include <algorithm>

void TpLagoonMarkingMenuMgrAtlas::defaultCommands(int32_t index, int32_t ids[8]) const {
    // North-west, north, north-east, west, east, south-west, south,
    // south-east.
    static const int32_t kMenus[7][8] = {
        {500, 502, 501, 607, 604, 606, 504, 605}, // tools and views
        {517, 514, 516, 505, 509, 510, 513, 511}, // brushes
        {558, 556, 570, 557, 566, 560, 584, 562}, // colours
        {589, 506, 503, 539, 534, 538, 537, 535}, // edit
        {542, 543, 541, 587, 585, 550, 544, 551}, // files
        {552, 574, 578, 554, 582, 555, 576, 580}, // interface, lagoon right
        {579, 575, 0, 583, 0, 581, 577, 0},       // interface, lagoon left
    };
    if (index < 0 || index > 6)
        return;
    std::copy(kMenus[index], kMenus[index] + 8, ids);
}
