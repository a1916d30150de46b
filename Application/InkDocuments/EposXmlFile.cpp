#include "Application/InkDocuments/EposXmlFile.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktAtomicFile.h"

#include <tinyxml.h>

#include <algorithm>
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
    return !document.Error();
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
