#pragma once

#include "Application/Actions/TpCropCommand.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"

/// The application's part of growing the canvas: the canvas size and the
/// stack origin move to the new box and the view shows the canvas at 100 %;
/// undo puts back the box and the view transform that was shown before.
/// Ownership: the group it is built in. Threads: UI thread.
class TpGrowCanvasCommand : public TpCropCommand {
public:
    TpGrowCanvasCommand(ktUndo::Group* group, const ImageBox& oldBox, const ImageBox& newBox);
    ~TpGrowCanvasCommand() override;

    bool doIt() override;
    bool undoIt() override;

private:
    CanvasTransform savedTransform_;
};
