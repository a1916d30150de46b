#pragma once

#include "Components/Platform/Base/Base.h"
#include "Components/Platform/GDI/DibTypes.h"

#include <string>
#include <vector>

namespace PlatDlg {

/// The format of one character of a rich edit.
struct RichFormat {
    std::u16string face = u"Arial";
    LONG twips = 200;
    DWORD effects = 0; ///< CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT
    COLORREF color = 0;
    BYTE charSet = 0;
    bool operator==(const RichFormat&) const = default;
};

/// A rich edit's content: the characters (paragraphs end with "\r") and
/// one format each.
struct RichContent {
    std::u16string text;
    std::vector<RichFormat> formats;
};

/// The content as rich text: a font table, a colour table, the characters
/// with their formatting, paragraphs separated by "\par".
std::string richTextFromContent(const RichContent& content);
/// The content of rich text. Control words outside the subset are skipped,
/// as are groups marked "\*"; characters before any format take `base`.
/// False for text that does not start with "{\rtf".
bool contentFromRichText(const std::string& rtf, const RichFormat& base, RichContent* out);

/// Registers "RichEdit20A" and "RichEdit20W" once; true.
bool registerRichEditClasses();

} // namespace PlatDlg
