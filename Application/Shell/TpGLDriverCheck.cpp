#include "Application/Shell/TpGLDriverCheck.h"

#include "Components/Platform/GL/Wgl.h"
#include "Components/Platform/Window/Windows.h"

#include <cstdlib>

TpGLDriverCheck& TpGLDriverCheck::instance() {
    static TpGLDriverCheck check{detectHardwareOpenGL(), false};
    return check;
}

bool detectHardwareOpenGL() {
    if (std::getenv("KLV_DISABLE_ICD_CHECK"))
        return true;
    HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    int format = GetPixelFormat(screen);
    if (format <= 0)
        format = 1;
    PIXELFORMATDESCRIPTOR pfd;
    const bool described = DescribePixelFormat(screen, format, sizeof pfd, &pfd) != 0;
    ReleaseDC(nullptr, screen);
    // A software rasteriser marks its formats generic: the canvas would turn
    // too slowly to be worth it.
    return described && !(pfd.dwFlags & (PFD_GENERIC_FORMAT | PFD_GENERIC_ACCELERATED));
}
