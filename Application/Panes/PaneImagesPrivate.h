#pragma once

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktString.h"

namespace ktUI {
class Image;
}

/// The picture of the program's pack with that name wrapped in a toolkit
/// image. In the resource manager's double-resolution mode (which a pane
/// sets while it updates at display scale 2) the "@2x" picture comes as an
/// image of scale 2, or, where the pack has none, the ordinary one enlarged
/// twice; otherwise the ordinary picture as an image of scale 1. Either way
/// the image's size in toolkit units is the ordinary picture's. A missing or
/// undecodable picture still gives an image, one without pixels, so that a
/// state keeps it and shows nothing instead of asking the pack again on
/// every update.
kt::RefPtr<ktUI::Image> loadPaneImage(const ktString::IString& name);
