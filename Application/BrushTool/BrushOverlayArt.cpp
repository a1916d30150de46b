#include "Application/BrushTool/BrushOverlayArt.h"

BrushOverlayArt& brushOverlayArt() {
    static BrushOverlayArt art;
    return art;
}
