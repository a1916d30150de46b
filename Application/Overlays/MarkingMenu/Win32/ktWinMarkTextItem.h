#pragma once

#include "Application/Overlays/MarkingMenu/ktMarkItem.h"

/// The text item of platform menus. Its metrics are those of every text
/// item (16 pixels high, the width from the label's length), so that a menu
/// lays out alike with or without a display. UI thread only.
class ktWinMarkTextItem : public ktMarkTextItem {};
