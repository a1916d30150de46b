#pragma once

#include "Application/Actions/ktAction.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

/// Gives the layer at a position of the current stack a new name, the two
/// switches that show its name and thumbnail, and a new picture kept with
/// it; one undo step ("RenameLayer") that restores all four. Registered as
/// "RenameLayer"; parameters "textVisible", "thumbnailVisible" (bool,
/// false), "layerText" (string), "layerImage" (image; written as a copy of
/// its own, so later changes of the picture do not reach the recording) and
/// "layerIndex" (int, -1). False without a picture or without a layer at
/// the position.
/// Threads: UI thread.
class TpRenameLayerAction : public ktAction {
public:
    TpRenameLayerAction();
    TpRenameLayerAction(bool textVisible, bool thumbnailVisible, const ktString::IString& layerText,
                        ilImage* layerImage, int32_t layerIndex);
    ~TpRenameLayerAction() override;

    bool perform() override;
    const char* getName() const override { return "RenameLayer"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    bool textVisible = false;
    bool thumbnailVisible = false;
    ktString::IString layerText;
    ilImageRef layerImage;
    int32_t layerIndex = -1;
};
