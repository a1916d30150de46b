#include "Application/Dialogs/TpRtfCodePages.h"

#include <cerrno>
#include <iconv.h>

namespace TpRtfCodePages {

namespace {

struct RtfCodePageRow {
    int32_t charSet;
    const char* localeName;
    const char* converter; ///< null: no iconv converter, read as Windows-1252
};

// glibc converts every Windows code page of the table and three of the
// Macintosh ones; the other Macintosh sets and the symbol set have none.
constexpr RtfCodePageRow kRtfCodePageRows[] = {
    {0, ".1252", "CP1252"},
    {2, ".42", nullptr},
    {77, ".10000", "MACINTOSH"},
    {78, ".10001", nullptr},
    {79, ".10003", nullptr},
    {80, ".10008", nullptr},
    {81, ".10002", nullptr},
    {83, ".10005", nullptr},
    {84, ".10004", nullptr},
    {85, ".10006", nullptr},
    {86, ".10081", nullptr},
    {87, ".10021", nullptr},
    {88, ".10029", "MAC-CENTRALEUROPE"},
    {89, ".10007", "MAC-CYRILLIC"},
    {128, ".932", "CP932"},
    {129, ".949", "CP949"},
    {130, ".1361", "CP1361"},
    {134, ".936", "CP936"},
    {136, ".950", "CP950"},
    {161, ".1253", "CP1253"},
    {162, ".1254", "CP1254"},
    {163, ".1258", "CP1258"},
    {177, ".1255", "CP1255"},
    {178, ".1256", "CP1256"},
    {186, ".1257", "CP1257"},
    {204, ".1251", "CP1251"},
    {222, ".874", "CP874"},
    {238, ".1250", "CP1250"},
    {254, ".437", "CP437"},
    {255, ".850", "CP850"},
};

const RtfCodePageRow* rtfCodePageRow(int32_t charSet) {
    for (const RtfCodePageRow& row : kRtfCodePageRows)
        if (row.charSet == charSet)
            return &row;
    return nullptr;
}

/// One converter for one call, closed on every path.
class RtfIconv {
public:
    RtfIconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~RtfIconv() {
        if (ok())
            iconv_close(cd_);
    }
    RtfIconv(const RtfIconv&) = delete;
    RtfIconv& operator=(const RtfIconv&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

constexpr char16_t kReplacement = 0xFFFD;

} // namespace

const char* codePageName(int32_t charSet) {
    const RtfCodePageRow* row = rtfCodePageRow(charSet);
    return row ? row->localeName : nullptr;
}

const char* iconvName(int32_t charSet) {
    const RtfCodePageRow* row = rtfCodePageRow(charSet);
    return row && row->converter ? row->converter : "CP1252";
}

std::u16string decode(int32_t charSet, const std::string& bytes) {
    std::u16string units;
    if (bytes.empty())
        return units;
    RtfIconv cd("UTF-16LE", iconvName(charSet));
    if (!cd.ok()) {
        // Without the converter only ASCII is certain.
        for (char b : bytes)
            units += static_cast<unsigned char>(b) < 0x80 ? char16_t(b) : kReplacement;
        return units;
    }
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    // A code-page byte never gives more than two UTF-16 units.
    std::u16string buffer(bytes.size() * 2 + 8, u'\0');
    char* out = reinterpret_cast<char*>(buffer.data());
    size_t outLeft = buffer.size() * 2;
    auto flushTo = [&](std::u16string& into) {
        const size_t produced = (buffer.size() * 2 - outLeft) / 2;
        into.append(buffer.data(), produced);
        out = reinterpret_cast<char*>(buffer.data());
        outLeft = buffer.size() * 2;
    };
    while (inLeft > 0) {
        if (iconv(cd.get(), &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            flushTo(units);
            continue;
        }
        // An undefined or cut-off byte sequence: one replacement, then on
        // with the next byte.
        flushTo(units);
        units += kReplacement;
        ++in;
        --inLeft;
    }
    // Stateful code pages (Vietnamese, Hebrew) hold back the last character
    // until they are told the input ended.
    (void)iconv(cd.get(), nullptr, nullptr, &out, &outLeft);
    flushTo(units);
    return units;
}

bool encode(int32_t charSet, const std::u16string& units, std::string& out) {
    out.clear();
    if (units.empty())
        return true;
    RtfIconv cd(iconvName(charSet), "UTF-16LE");
    if (!cd.ok()) {
        for (char16_t u : units) {
            if (u >= 0x80)
                return false;
            out += static_cast<char>(u);
        }
        return true;
    }
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(units.data()));
    size_t inLeft = units.size() * 2;
    // Double-byte code pages take at most two bytes per unit; the stateful
    // ones may add a combining byte.
    out.assign(units.size() * 4 + 8, '\0');
    char* o = out.data();
    size_t outLeft = out.size();
    const size_t inexact = iconv(cd.get(), &in, &inLeft, &o, &outLeft);
    // A character without a byte form stops the conversion (EILSEQ); one
    // mapped only approximately is counted as irreversible: both mean the
    // text cannot be kept in this code page.
    if (inexact != 0 || inLeft != 0)
        return false;
    if (iconv(cd.get(), nullptr, nullptr, &o, &outLeft) == static_cast<size_t>(-1))
        return false;
    out.resize(out.size() - outLeft);
    return true;
}

} // namespace TpRtfCodePages
