#pragma once

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktString.h"

namespace ktUI {
class Image;
}

/// The picture of the program's pack with that name wrapped in a toolkit
/// image of scale 1. A missing or undecodable picture still gives an image,
/// one without pixels, so that a state keeps it and shows nothing instead of
/// asking the pack again on every update.
kt::RefPtr<ktUI::Image> loadPaneImage(const ktString::IString& name);
