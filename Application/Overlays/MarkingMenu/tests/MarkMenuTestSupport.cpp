/*
 * Gives the marking-menu tests a headless platform and a loader that paints item images from their
 * names, so that a pixel's colour identifies its item.
 */
#include "Application/Overlays/MarkingMenu/tests/MarkMenuTestSupport.h"

#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkImageItem.h"

#include "Components/Platform/Imaging/Gdiplus.h"

#include <cstdlib>
#include <string>

namespace markMenuTest {

Gdiplus::Bitmap* solidImageLoader(const ktString::IString& name) {
    const std::string text = name.asUTF8();
    // "FF8000/24" has its slash at index 6, so the colour is the first six characters and the side
    // is read from index 7: red 255, green 128, blue 0, 24 by 24 pixels.
    const size_t slash = text.find('/');
    if (slash != 6)
        return nullptr;
    const unsigned long rgb = std::strtoul(text.substr(0, 6).c_str(), nullptr, 16);
    const int side = std::atoi(text.c_str() + 7);
    if (side <= 0)
        return nullptr;
    auto* image = new Gdiplus::Bitmap(side, side);
    const Gdiplus::Color colour(255, static_cast<uint8_t>(rgb >> 16),
                                static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image->SetPixel(x, y, colour);
    return image;
}

void prepareHeadless() {
    // The static's initialiser runs once per process, so repeated calls only reinstall the loader.
    static bool done = [] {
        setenv("PLAT_BACKEND", "headless", 1);
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
        return true;
    }();
    (void)done;
    ktWinMarkImageItem::setImageLoader(&solidImageLoader);
}

} // namespace markMenuTest
