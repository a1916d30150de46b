#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"

#include <cstdint>

class ColorAdjustParm;

/// The application's part of an image colour adjustment: it changes
/// nothing itself (the layer's pixels come back through the paint-core
/// command of the same group) but names the step in the group "AdjustColor".
/// Ownership: the group it is built in. Threads: UI thread.
class TpAdjustColorCommand : public ktUndo::Command {
public:
    explicit TpAdjustColorCommand(ktUndo::Group* group);
    ~TpAdjustColorCommand() override;

    bool doIt() override { return true; }
    bool undoIt() override { return true; }
};

/// The kinds of `adjustImageColor`, as the image colour commands number
/// them.
enum TpImageColorKind : int32_t {
    kImageColorBrightnessContrast = 0,
    kImageColorHueSaturation = 1,
    kImageColorBalance = 2,
    kImageColorGrayscale = 3,
    kImageColorInvert = 4,
};

/// Adjusts the colours of the current layer of the current stack as one
/// undo step, the group "AdjustColor" holding a `TpAdjustColorCommand` and
/// the paint core's record of the layer. The values by kind:
///   - brightness/contrast: p0 and p1 added to the brightness and contrast
///     factors of every tone;
///   - hue/saturation: hue shift p0 (degrees), saturation p1 and lightness
///     p2 changes (-1..1); a lightness of exactly 0 is taken as 0.01;
///   - colour balance: p0 toward blue (above 0) or yellow, p1 toward green
///     or magenta, p2 toward red or cyan, each by its magnitude; greys are
///     tinted when p3 is above 0;
///   - grayscale and invert take no values.
/// False without an undo manager (nothing changes).
bool adjustImageColor(int32_t kind, float p0, float p1, float p2, float p3);

/// The paint core's parameters of `adjustImageColor` for the same values:
/// what a live preview passes so that it shows what the step will do.
ColorAdjustParm imageColorAdjustment(int32_t kind, float p0, float p1, float p2, float p3);
