/*
 * Flips window rectangles into bottom-left boxes: with `height` 600, top 100 and bottom 250 give y
 * 350.
 */
#include "Application/Shell/Win32/ViewerParms.h"

ViewerParms::~ViewerParms() {
    displayImage.reset();
}

ImageBox ViewerParms::boxFromClientRect(int32_t left, int32_t top, int32_t right,
                                        int32_t bottom) const {
    return ImageBox(left, height - bottom, 0, right - left, bottom - top, 1);
}
