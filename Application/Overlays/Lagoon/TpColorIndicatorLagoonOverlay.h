#pragma once

#include "Application/Overlays/Lagoon/TpLagoonOverlay.h"

/// The lagoon's current-colour button: a swatch of the colour cut to the
/// mask's shape with a frame beneath it, or, for a fully transparent
/// colour (all four bytes zero), the transparency frame over it. UI thread
/// only.
class TpColorIndicatorLagoonOverlay : public TpLagoonOverlay {
public:
    /// Loads the five pictures from the program's resources; a missing one
    /// is left out (without a mask the swatch is a plain 24 x 24 square).
    TpColorIndicatorLagoonOverlay(int32_t x, int32_t y, const ktString::IString& frameName,
                                  const ktString::IString& frameOverName,
                                  const ktString::IString& maskName,
                                  const ktString::IString& transparentName,
                                  const ktString::IString& transparentOverName);

    void setTransparentImageCopy(ilImage* image);
    void setTransparentOverImageCopy(ilImage* image);

    ilImageRef image() override;

private:
    ilImageRef transparentImage_;
    ilImageRef transparentOverImage_;
};
