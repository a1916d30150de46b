// The lagoon's layout texts and their readers.
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"

#include <cstdio>
#include <string>

const char16_t* const TpSketchLagoon::kHotSpotNames[kHotSpotCount] = {
    u"MM0", u"MM1",          u"MM2",      u"MM3",     u"MM4",        u"MM5",
    u"MM6", u"Notification", u"CurColor", u"CurTool", u"UndoButton", u"RedoButton",
};

// Blanks inside the parentheses are part of the texts.
const char16_t* const TpSketchLagoon::kRightHandedLayout =
    u"Hotspot[MM0]=(55, 131,26);Hotspot[MM1]=(96, 111, 35);Hotspot[MM2]=(131,87);"
    u"Hotspot[MM3]=(159,56);Hotspot[MM4]=(179,18);Hotspot[MM5]=(6,  141,20);"
    u"Hotspot[CurColor]=(17, 60,15);Hotspot[CurTool]=(16, 87,15);"
    u"Hotspot[Notification]=(16, 16,15);Hotspot[UndoButton]=(94, 16,15);"
    u"Hotspot[RedoButton]=(128,16,13)";
const char16_t* const TpSketchLagoon::kLeftHandedLayout =
    u"Hotspot[MM0]=(196,131,26);Hotspot[MM1]=(154,111, 35);Hotspot[MM2]=(120,87);"
    u"Hotspot[MM3]=(92, 56);Hotspot[MM4]=(73, 18);Hotspot[MM6]=(245,141,20);"
    u"Hotspot[CurColor]=(235,60,15);Hotspot[CurTool]=(234,87,15);"
    u"Hotspot[Notification]=(234, 16,15);Hotspot[UndoButton]=(120,16,15);"
    u"Hotspot[RedoButton]=(154,16,13)";
const char16_t* const TpSketchLagoon::kRightHandedNubLayout =
    u"Offset[MM5]=(0,0);Hotspot[MM5]=(6,  141, 20);Hotspot[UndoButton]=(94, 16,15);"
    u"Hotspot[RedoButton]=(128,16,13)";
const char16_t* const TpSketchLagoon::kLeftHandedNubLayout =
    u"Offset[MM6]=(0,0);Hotspot[MM6]=(245,141, 20);Hotspot[UndoButton]=(120,16,15);"
    u"Hotspot[RedoButton]=(154,16,13)";

namespace {

// The numbers after the first "<KEYWORD>[<NAME>]=" of the text, read as a
// formatted scan of "(%u,%u[,%u])" reads them; the count read, or -1
// without the entry. The text is upper-cased by the caller, the pattern
// here.
int scanLayoutEntry(const ktString::IString& text, const char* keyword,
                    const ktString::IString& name, bool three, unsigned* values) {
    std::string pattern = std::string(keyword) + "[" + name.asUTF8() + "]=";
    for (char& c : pattern)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    const std::string haystack = text.asUTF8();
    const size_t at = haystack.find(pattern);
    if (at == std::string::npos)
        return -1;
    const size_t equals = haystack.find('=', at);
    const char* numbers = haystack.c_str() + equals + 1;
    return three ? std::sscanf(numbers, "(%u,%u,%u)", &values[0], &values[1], &values[2])
                 : std::sscanf(numbers, "(%u,%u)", &values[0], &values[1]);
}

} // namespace

bool TpSketchLagoon::readHotSpot(const ktString::IString& text, const ktString::IString& name,
                                 int32_t& x, int32_t& y, int32_t& r) {
    unsigned v[3] = {0, 0, 0};
    const int read = scanLayoutEntry(text, "HOTSPOT", name, true, v);
    if (read < 2)
        return false;
    x = static_cast<int32_t>(v[0]);
    y = static_cast<int32_t>(v[1]);
    r = read == 3 ? static_cast<int32_t>(v[2]) : 25;
    return true;
}

bool TpSketchLagoon::readHotSpotScaled(const ktString::IString& text, const ktString::IString& name,
                                       int32_t& x, int32_t& y, int32_t& r) {
    if (!readHotSpot(text, name, x, y, r))
        return false;
    x *= 2;
    y *= 2;
    r *= 2;
    return true;
}

bool TpSketchLagoon::readOffset(const ktString::IString& text, const ktString::IString& name,
                                int32_t& x, int32_t& y) {
    x = 0;
    y = 0;
    unsigned v[2] = {0, 0};
    if (scanLayoutEntry(text, "OFFSET", name, false, v) != 2)
        return false;
    x = static_cast<int32_t>(v[0]);
    y = static_cast<int32_t>(v[1]);
    return true;
}

bool TpSketchLagoon::readOffsetScaled(const ktString::IString& text, const ktString::IString& name,
                                      int32_t& x, int32_t& y) {
    if (!readOffset(text, name, x, y))
        return false;
    x *= 2;
    y *= 2;
    return true;
}
