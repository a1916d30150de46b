/*
 * Cuts the icon prefix or XML markup characters out of a text and returns the result by value.
 */
#include "Application/Presets/TpPresetText.h"

using ktString::IString;

IString stripPaletteIconPrefix(const IString& text) {
    static const IString kPrefix(u"palette_");
    const uint32_t at = text.find(kPrefix);
    // In "my_palette_Ink" the prefix is found at 3, so the text from 3 + 8 = 11 on, "Ink", is
    // left.
    return at == IString::npos ? text : text.substr(at + kPrefix.length());
}

IString removeXmlSpecialChars(const IString& text) {
    static const IString kSpecial(u"<>\"'&");
    IString kept;
    kept.reserve(text.length());
    for (uint32_t i = 0; i < text.length(); ++i)
        if (kSpecial.find(text.charAt(i)) == IString::npos)
            kept.append(text.charAt(i));
    return kept;
}
