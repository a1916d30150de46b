// The ".strings" reader over any text. Properties: a refused text leaves the
// table empty; an accepted one has at most as many entries as it counts, and
// written back in the format's own syntax it reads into the same table.
#include "Components/Base/OS/ktStringTable.h"
#include "fuzz/support/FuzzSupport.h"

#include <map>
#include <string>

using ktString::IString;

namespace {

// Copies by pointer and length, so a NUL inside a key or value still takes part in the comparison.
// The sorted map makes two tables compare equal whatever order they iterate in.
std::map<std::u16string, std::u16string> contents(ktStringTable& table) {
    std::map<std::u16string, std::u16string> out;
    for (auto it = table.begin(); it != table.end(); ++it)
        out[std::u16string(it.key().asWChar(), it.key().length())] =
            std::u16string(it.value().asWChar(), it.value().length());
    return out;
}

// Five characters need an escape to survive between quotes; the rest pass through as they are. For
// example, a"b followed by a line feed becomes "a\"b\n", with the line feed written as a backslash
// and n.
std::u16string quoted(const std::u16string& s) {
    std::u16string out = u"\"";
    for (char16_t c : s) {
        switch (c) {
        case u'"':
            out += u"\\\"";
            break;
        case u'\\':
            out += u"\\\\";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\t':
            out += u"\\t";
            break;
        default:
            out += c;
        }
    }
    return out + u"\"";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ktFuzz::Input in(data, size);
    const bool wide = in.flag();
    IString text;
    if (wide) {
        // Units come straight from the input, so lone surrogates and NULs reach the parser, which
        // the UTF-8 branch exercises differently.
        const std::u16string units = in.units(4096);
        text = IString(units.c_str(), uint32_t(units.size()));
    } else {
        const std::string bytes = in.rest();
        text = IString(ktString::CString(bytes.data(), uint32_t(bytes.size())), ktString::UTF8);
    }
    ktStringTable table;
    const int count = parseStringsTable(text, table);
    if (count < 0) {
        KT_FUZZ_CHECK(count == -1 && table.size() == 0);
        return 0;
    }
    const auto read = contents(table);
    // The count is only an upper bound here. The keys of read are distinct, so the second parse
    // below must count exactly read.size().
    KT_FUZZ_CHECK(read.size() <= size_t(count));
    // For an empty table this comment is the whole text, and the parser must then return 0.
    std::u16string written = u"/* written back */\n";
    for (const auto& [key, value] : read)
        written += quoted(key) + u" = " + quoted(value) + u";\n";
    ktStringTable again;
    KT_FUZZ_CHECK(parseStringsTable(IString(written.c_str(), uint32_t(written.size())), again) ==
                  int(read.size()));
    KT_FUZZ_CHECK(contents(again) == read);
    return 0;
}
