#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"
#include "Components/PaintCore/Memory/ImageBox.h"

/// The application's part of a change of the canvas box: the view
/// transform, the stack origin and the canvas size move between the old
/// box and the new one. The layers' pixels outside the canvas come back
/// through the paint-core commands of the same group.
///
/// The new box is held to 6400 on each side that exceeds it when its size
/// is not an allowed image size, and is cut to the old box unless
/// keepNewBox is set (growth allowed).
/// Ownership: the group it is built in. Threads: UI thread.
class TpCropCommand : public ktUndo::Command {
public:
    TpCropCommand(ktUndo::Group* group, const char* name, const ImageBox& oldBox,
                  const ImageBox& newBox, bool keepNewBox);
    ~TpCropCommand() override;

    bool doIt() override;
    bool undoIt() override;

    const ImageBox& oldBox() const { return oldBox_; }
    const ImageBox& newBox() const { return newBox_; }

private:
    /// Moves the canvas from one box to the other.
    static void moveCanvas(const ImageBox& from, const ImageBox& to);

    ImageBox oldBox_;
    ImageBox newBox_;
};
