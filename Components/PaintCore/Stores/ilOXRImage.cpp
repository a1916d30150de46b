#include "Components/PaintCore/Stores/ilOXRImage.h"

// The class lives in its header so that the image library's in-memory
// images can derive from it without a link dependency on the stores; this
// unit checks that the header stands alone.
