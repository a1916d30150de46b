#include "Application/InkDocuments/EposXmlFile.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktAtomicFile.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace Epos {

namespace {

// Element depth past which a file is refused (the formats read here are
// three or four levels deep).
constexpr int kEposMaxXmlDepth = 256;

/// An upper bound of the element nesting of the text: every "<" that opens
/// a tag deepens it and every "</" or "/>" ends one. Comments, declarations
/// and markup inside them may only raise the count.
int eposNestingBound(const std::string& text) {
    int depth = 0, deepest = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '<') {
            if (text[i + 1] == '/')
                --depth;
            else
                deepest = std::max(deepest, ++depth);
        } else if (text[i] == '/' && text[i + 1] == '>') {
            --depth;
        }
        if (depth < 0)
            depth = 0;
    }
    return deepest;
}

/// Whether the text is well-formed UTF-8: no stray continuation byte, no
/// sequence cut short, no overlong form, no surrogate, nothing past
/// U+10FFFF.
bool eposIsUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p++;
        if (c < 0x80)
            continue;
        int more = 0;
        unsigned char low = 0x80, high = 0xBF; // range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (end - p < more || *p < low || *p > high)
            return false;
        for (++p, --more; more > 0; --more, ++p)
            if ((*p & 0xC0) != 0x80)
                return false;
    }
    return true;
}

/// Whether the text is UTF-8 by its own account: a byte-order mark, no
/// declaration, or a first declaration that names no encoding or names
/// UTF-8. A text that declares another encoding is taken as ISO-8859-1.
bool eposDeclaresUtf8(const std::string& text, const TiXmlDocument& document) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return true;
    for (const TiXmlNode* n = document.FirstChild(); n; n = n->NextSibling())
        if (const TiXmlDeclaration* declaration = n->ToDeclaration()) {
            std::string name = declaration->Encoding();
            for (char& c : name)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            return name.empty() || name.starts_with("UTF-8") || name.starts_with("UTF8");
        }
    return true;
}

/// The ISO-8859-1 text in UTF-8.
std::string eposLatin1ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

bool loadXmlFile(TiXmlDocument& document, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    if (eposNestingBound(text) > kEposMaxXmlDepth)
        return false;
    document.Clear();
    document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error())
        return false;
    // Every string read is kept as UTF-8 and files are written as UTF-8.
    // The parser takes bytes as they come in places (an unquoted attribute
    // value, any text of a file in a byte encoding), yet steps over whole
    // UTF-8 characters when it reads the saved file: a byte that is not
    // UTF-8 would swallow the quote or bracket after it and the saved file
    // would not read. So a UTF-8 text must be UTF-8 throughout, and a text
    // in a byte encoding is read again converted (its declaration keeps the
    // parser reading it byte for byte).
    if (eposDeclaresUtf8(text, document)) {
        if (!eposIsUtf8(text)) {
            document.Clear();
            return false;
        }
    } else if (const std::string converted = eposLatin1ToUtf8(text); converted != text) {
        document.Clear();
        document.Parse(converted.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        if (document.Error())
            return false;
    }
    return true;
}

bool saveXmlFile(const TiXmlDocument& document, const std::string& path) {
    ktAtomicFile file;
    if (!file.begin(ktString::IString(path.c_str(), ktString::UTF8), true))
        return false;
    if (!document.SaveFile(file.stream())) {
        file.abandon();
        return false;
    }
    return file.commit();
}

} // namespace Epos
