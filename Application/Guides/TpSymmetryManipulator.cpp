/*
 * Shows and hides the symmetry handles by opacity alone, and gives the close handle its pictures
 * and first position.
 */
#include "Application/Guides/TpSymmetryManipulator.h"

void TpSymmetryManipulator::show() {
    setElementOpacity(1.0f, true);
}

void TpSymmetryManipulator::hide() {
    setElementOpacity(0.0f, true);
}

TpSymmetryCloseManipulator::TpSymmetryCloseManipulator(IGuideHandleHost* host)
    : TpSymmetryManipulator(host) {
    // A starting place only: the tool moves the handle before creating it, to (950, 725) in a 1000
    // by 800 window.
    storePosition({570, 530});
}

ktString::IString TpSymmetryCloseManipulator::normalImageName() const {
    static const ktString::IString name(u"CloseTool.png");
    return name;
}

ktString::IString TpSymmetryCloseManipulator::hoverImageName() const {
    static const ktString::IString name(u"CloseTool_over.png");
    return name;
}

ktString::IString TpSymmetryCloseManipulator::pressedImageName() const {
    static const ktString::IString name(u"CloseTool_over.png");
    return name;
}
