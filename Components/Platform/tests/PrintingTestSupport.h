#pragma once

// Reading back what a printer context printed: the PDF rendered in grey at a
// low resolution by poppler's pdftoppm, and the box of its dark pixels.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace PrintingTestSupport {

struct Page {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> grey; ///< row after row, 0 black
    unsigned char at(int x, int y) const { return grey[size_t(y) * size_t(width) + size_t(x)]; }
};

/// The first page of the PDF at `dpi` dots per inch; an empty page when it
/// cannot be rendered.
inline Page render(const std::string& pdf, int dpi) {
    const std::string out = testing::TempDir() + "rendered-page";
    const std::string command = "pdftoppm -r " + std::to_string(dpi) + " -gray -singlefile '" +
                                pdf + "' '" + out + "' 2>/dev/null";
    Page page;
    if (std::system(command.c_str()) != 0)
        return page;
    std::ifstream in(out + ".pgm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> page.width >> page.height >> maxValue;
    in.get();
    if (magic != "P5" || maxValue != 255 || page.width <= 0 || page.height <= 0)
        return Page();
    page.grey.resize(size_t(page.width) * size_t(page.height));
    in.read(reinterpret_cast<char*>(page.grey.data()), std::streamsize(page.grey.size()));
    std::remove((out + ".pgm").c_str());
    return page;
}

/// The box (left, top, right, bottom; right and bottom excluded) of the
/// pixels darker than mid grey; all zero when there are none.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};
inline Box darkBox(const Page& page) {
    Box b{page.width, page.height, 0, 0};
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.at(x, y) < 128) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
            }
    return b.right > 0 ? b : Box();
}

} // namespace PrintingTestSupport
