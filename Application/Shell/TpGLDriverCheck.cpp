#include "Application/Shell/TpGLDriverCheck.h"

#include <cstdlib>

TpGLDriverCheck& TpGLDriverCheck::instance() {
    static TpGLDriverCheck check{detectHardwareOpenGL(), false};
    return check;
}

bool detectHardwareOpenGL() {
    if (std::getenv("KLV_DISABLE_ICD_CHECK"))
        return true;
    // FIXME: ask the screen's pixel format once the platform has OpenGL.
    return false;
}
