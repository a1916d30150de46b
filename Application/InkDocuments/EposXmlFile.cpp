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

/// Whether the text is well-formed UTF-8, as the program's decoder judges
/// it (no stray continuation byte, no sequence cut short, no overlong form,
/// no surrogate, nothing past U+10FFFF). The decoder reads C strings, so
/// the pieces between NUL bytes are judged one by one.
bool eposIsUtf8(const std::string& text) {
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\0', at), text.size());
        bool exact = true;
        (void)ktString::IString(text.substr(at, end - at).c_str(), ktString::UTF8, &exact);
        if (!exact)
            return false;
        at = end + 1;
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

/// The ISO-8859-1 text in UTF-8 (the program's 8-bit locale form is
/// ISO-8859-1), up to its first NUL, where the parser stops too.
std::string eposLatin1ToUtf8(const std::string& text) {
    return ktString::IString(text.c_str(), ktString::Locale).asUTF8();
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
