#pragma once

#include "Application/Actions/TpCropCommand.h"

/// The application's part of scaling the image: the document's resolution
/// and unit, and, when the boxes differ, the canvas box as `TpCropCommand`
/// moves it (growth allowed). The resampled layers come back through the
/// paint-core commands of the same group.
/// Ownership: the group it is built in. Threads: UI thread.
class TpScaleCanvasCommand : public TpCropCommand {
public:
    TpScaleCanvasCommand(ktUndo::Group* group, const ImageBox& oldBox, float oldResolution,
                         int32_t oldUnit, const ImageBox& newBox, float newResolution,
                         int32_t newUnit);
    ~TpScaleCanvasCommand() override;

    /// False without a document when the resolution changes.
    bool doIt() override;
    bool undoIt() override;

private:
    /// The document takes the resolution when it differs from the other
    /// one; false without a document then.
    bool setResolution(float resolution, int32_t unit, float other, int32_t otherUnit);

    float oldResolution_;
    int32_t oldUnit_;
    float newResolution_;
    int32_t newUnit_;
};
