#pragma once

#include <cstdarg>
#include <cstdint>
#include <type_traits>
#include <utility>

/// The framework's text types and character classes.
///
/// `IString` is the program's text: UTF-16 units with a cached 8-bit copy.
/// `CString` is a plain byte string for data that is 8-bit by nature (format
/// strings, UTF-8 documents, command lines). Both are values: copying copies
/// the text. Positions and counts are 32-bit; `npos` (4294967295) means "not
/// found" from searches, "up to the end" as a count and "failed" from
/// formatting.
///
/// Formats given to either class follow one rule, in 8-bit and wide formats
/// alike: %S takes a UTF-16 text (const char16_t*) and %s an 8-bit text
/// (const char*); %C takes one UTF-16 unit and %c one 8-bit character; an
/// `l`/`w` length modifier forces the UTF-16 reading and `h` the 8-bit one.
/// `l` on an integer conversion reads a 32-bit value; %p prints the address as
/// 16 upper-case hex digits without a prefix.
///
/// Buffers come from the global operator new; running out of memory throws
/// std::bad_alloc, and a text that would pass `maxLength` throws
/// std::length_error instead of wrapping its 32-bit length.
///
/// Threads: a string is used by one thread at a time. Reading the 8-bit copy
/// (`asChar`, `asUTF8`) rebuilds a cache, so even const use is not shared.
namespace ktString {

/// Encoding of the 8-bit forms of an `IString`. Any value other than `UTF8`
/// behaves as `Locale`.
using Encoding = int;
/// The run-time library's "C" locale: byte b is the unit U+00bb; units above
/// U+00FF cannot be encoded and become '?'.
inline constexpr Encoding Locale = 0;
/// UTF-8; invalid input decodes as U+FFFD and reports the loss.
inline constexpr Encoding UTF8 = 1;

/// Abstract base of the two string classes.
class String {
public:
    static constexpr uint32_t npos = 4294967295u;

    virtual ~String() = 0;
    virtual bool isEmpty() const { return length() == 0; }
    /// Null and empty are the same state.
    virtual bool isNull() const { return isEmpty(); }
    virtual uint32_t length() const = 0;
    virtual uint32_t firstIndex() const { return 0; }
    /// 0 when empty (the same as for a one-character string), else length - 1.
    virtual uint32_t lastIndex() const;
    virtual uint32_t capacity() const = 0;
    /// Grows the buffer to hold at least n characters; returns the capacity.
    virtual uint32_t reserve(uint32_t n) = 0;
    virtual uint32_t maxLength() const = 0;

    bool isValidIndex(uint32_t index) const { return index < length(); }

protected:
    String() = default;
    String(const String&) = default;
    String& operator=(const String&) = default;
};

class IString;

/// True when every type can travel through a C argument list as a format
/// argument: numbers, characters, enumerations and pointers. A string object
/// cannot (pass `asWChar()` or `asChar()`).
template <class... Args> inline constexpr bool formatArgumentsOk = (std::is_scalar_v<Args> && ...);

/// Heap record of a `CString`: length and capacity, then capacity + 1 bytes.
struct CStringData;

/// 8-bit byte string in no particular encoding. The bytes may hold NULs:
/// copying, appending, `substr` and comparisons take the full length; the
/// buffer is always followed by a NUL.
class CString : public String {
public:
    CString() = default;
    /// The text up to its NUL; a null pointer gives an empty string.
    CString(const char* text);
    CString(const char* text, uint32_t length);
    explicit CString(char c);
    CString(uint32_t count, char c);
    CString(const CString& other);
    CString(CString&& other) noexcept : d_(std::exchange(other.d_, nullptr)) {}
    ~CString() override;

    uint32_t length() const override;
    uint32_t capacity() const override;
    uint32_t reserve(uint32_t n) override;
    uint32_t maxLength() const override { return 4294967294u; }

    // Access. Pointers stay valid until the string changes or dies.
    const char* asChar() const;
    uint32_t byteSize() const { return length() + 1; }
    /// Pointer to the byte at the index; no bounds check.
    char* at(uint32_t index);
    char charAt(uint32_t index) const { return asChar()[index]; }
    char& operator[](uint32_t index) { return *at(index); }
    char operator[](uint32_t index) const { return charAt(index); }
    /// malloc'ed copy with its terminator; the caller frees it with free().
    char* copyToMalloc() const;
    uint32_t hash() const;

    // Assignment.
    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& assign(const char* text);
    CString& assign(const char* text, uint32_t length);
    void swap(CString& other) noexcept { std::swap(d_, other.d_); }

    // Editing. Positions past the end are taken as the end.
    CString& append(const CString& other);
    CString& append(const char* text);
    CString& append(char c);
    CString& insert(uint32_t pos, const CString& other);
    CString& insert(uint32_t pos, const char* text);
    CString& insert(uint32_t pos, char c);
    CString& prepend(const CString& other) { return insert(0, other); }
    CString& prepend(const char* text) { return insert(0, text); }
    CString& prepend(char c) { return insert(0, c); }
    /// Removes count bytes from pos (npos: up to the end); nothing when empty.
    void erase(uint32_t pos, uint32_t count = npos);
    CString& remove(uint32_t pos, uint32_t count = npos);
    CString& replace(uint32_t pos, uint32_t count, const CString& other);
    CString& replace(uint32_t pos, uint32_t count, const char* text);
    CString& replace(uint32_t pos, uint32_t count, char c);
    /// Replaces every occurrence of from by to, left to right; inserted text
    /// is never searched again and an empty `from` replaces nothing.
    CString& replaceAll(const CString& from, const CString& to);

    // Searches: npos when this or the sought text is empty, or when the
    // start lies past the end; rfind takes npos as "from the end".
    uint32_t find(const CString& s, uint32_t pos = 0) const;
    uint32_t find(const char* s, uint32_t pos = 0) const;
    uint32_t find(char c, uint32_t pos = 0) const;
    uint32_t rfind(const CString& s, uint32_t pos = npos) const;
    uint32_t rfind(const char* s, uint32_t pos = npos) const;
    uint32_t rfind(char c, uint32_t pos = npos) const;
    uint32_t findFirstOf(const CString& set, uint32_t pos = 0) const;
    uint32_t findLastOf(const CString& set, uint32_t pos = npos) const;
    template <class Pred> uint32_t findIf(Pred pred, uint32_t pos = 0) const;
    template <class Pred> uint32_t rfindIf(Pred pred, uint32_t pos = npos) const;

    /// Bytes from pos, count clamped to the end; embedded NULs are kept.
    CString substr(uint32_t pos, uint32_t count = npos) const;

    /// Three-way comparison of the bytes as unsigned values; a proper prefix
    /// comes first.
    int compare(const CString& other) const;
    int compare(const char* text) const;
    int compareNoCase(const CString& other) const;
    /// strcoll order of the current locale.
    int collate(const CString& other) const;
    int collateNoCase(const CString& other) const;

    /// Each byte through the "C" locale's case mapping (ASCII letters only).
    CString& toLower();
    CString& toUpper();
    /// Remove leading (trailing) spaces of the narrow space test, or bytes
    /// equal to c.
    CString& trimLeft();
    CString& trimRight();
    CString& trimLeft(char c);
    CString& trimRight(char c);
    bool isAscii() const;

    /// Formats into this string (rules above). An empty result empties the
    /// string and returns 0; a bad format returns npos and keeps the text.
    /// The first buffer size is only a hint for the first reservation.
    template <class... Args> uint32_t format(const char* fmt, Args... args) {
        static_assert(formatArgumentsOk<Args...>, "format arguments must be scalars");
        return formatArgs(256, fmt, args...);
    }
    template <class... Args> uint32_t format(const CString& fmt, Args... args) {
        static_assert(formatArgumentsOk<Args...>, "format arguments must be scalars");
        return formatArgs(256, fmt.asChar(), args...);
    }
    template <class... Args> uint32_t format(uint32_t firstSize, const char* fmt, Args... args) {
        static_assert(formatArgumentsOk<Args...>, "format arguments must be scalars");
        return formatArgs(firstSize, fmt, args...);
    }
    template <class... Args> uint32_t format(uint32_t firstSize, const CString& fmt, Args... args) {
        static_assert(formatArgumentsOk<Args...>, "format arguments must be scalars");
        return formatArgs(firstSize, fmt.asChar(), args...);
    }
    uint32_t vformat(const char* fmt, va_list args);
    uint32_t vformat(uint32_t firstSize, const char* fmt, va_list args);

private:
    friend class IString;
    uint32_t formatArgs(uint32_t firstSize, const char* fmt, ...);
    // Makes room for n bytes (keeping the text) and returns the buffer.
    char* grow(uint32_t n);
    void setLength(uint32_t n);
    CString& replaceBytes(uint32_t pos, uint32_t count, const char* s, uint32_t n);

    CStringData* d_ = nullptr;
};

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, const char* b);
inline bool operator!=(const CString& a, const CString& b) {
    return !(a == b);
}
inline bool operator<(const CString& a, const CString& b) {
    return a.compare(b) < 0;
}
inline bool operator>(const CString& a, const CString& b) {
    return a.compare(b) > 0;
}
inline bool operator<=(const CString& a, const CString& b) {
    return a.compare(b) <= 0;
}
inline bool operator>=(const CString& a, const CString& b) {
    return a.compare(b) >= 0;
}
CString operator+(const CString& a, const CString& b);
inline CString& operator+=(CString& a, const CString& b) {
    return a.append(b);
}
inline void swap(CString& a, CString& b) noexcept {
    a.swap(b);
}

/// Heap record of an `IString`: the UTF-16 text with its cached 8-bit copy.
/// The units follow the record in the same block.
struct IStringData {
    uint32_t length = 0;
    uint32_t capacity = 0; // units, not counting the terminator
    /// True when `narrow` does not reflect the text; true for a new record.
    bool narrowStale = true;
    /// Encoding `narrow` was last built in; meaningless while stale.
    Encoding narrowEncoding = 0;
    /// 0 = exactness not determined, 1 = exact, 2 = characters were lost.
    int32_t narrowStatus = 0;
    CString narrow;

    char16_t* text() { return reinterpret_cast<char16_t*>(this + 1); }
};

/// The program's text type: UTF-16 units with a cached 8-bit copy in one
/// encoding. Every change of the text makes the copy stale; asking for the
/// copy rebuilds it at most once per encoding and change.
///
/// `ok` arguments are optional; when given they are always written. Copying
/// (construction and assignment) stops at an embedded NUL unit; moving
/// transfers the whole text.
class IString : public String {
public:
    IString() = default;
    /// The text up to its NUL; a null pointer gives an empty string.
    IString(const char16_t* text);
    IString(const char16_t* text, uint32_t length);
    explicit IString(char16_t unit);
    IString(uint32_t count, char16_t unit);
    IString(const IString& other);
    IString(IString&& other) noexcept : d_(std::exchange(other.d_, nullptr)) {}
    /// Decodes 8-bit text up to its NUL. A null text gives an empty string
    /// and reports success.
    IString(const char* text, Encoding encoding, bool* ok = nullptr);
    IString(const CString& text, Encoding encoding, bool* ok = nullptr);
    IString(char c, Encoding encoding, bool* ok = nullptr);
    IString(uint32_t count, char c, Encoding encoding, bool* ok = nullptr);
    ~IString() override;

    uint32_t length() const override { return d_ ? d_->length : 0; }
    uint32_t capacity() const override;
    uint32_t reserve(uint32_t n) override;
    uint32_t maxLength() const override { return 2147483646u; }

    // Access. Pointers stay valid until the string changes, is converted to
    // another encoding or dies.
    const char16_t* asWChar() const { return d_ ? d_->text() : u""; }
    /// (length + 1) x 2: the text with its terminator, in bytes.
    uint32_t byteSize() const { return (length() + 1) * 2; }
    /// Reference to the unit at the index; no bounds check. Marks the 8-bit
    /// copy stale, since the caller may write through it.
    char16_t& at(uint32_t index);
    char16_t& operator[](uint32_t index) { return at(index); }
    char16_t charAt(uint32_t index) const { return asWChar()[index]; }
    char16_t operator[](uint32_t index) const { return charAt(index); }
    /// malloc'ed copy with its terminator; the caller frees it with free().
    char16_t* copyToMalloc() const;
    /// new[]'ed copy with its terminator; the caller delete[]s it.
    char16_t* dupWide() const;
    uint32_t hash() const;

    // 8-bit forms.
    /// The cached 8-bit copy in the encoding, rebuilt when needed. `ok`
    /// tells whether the copy is exact.
    const char* asChar(Encoding encoding = Locale, bool* ok = nullptr) const;
    const char* asUTF8(bool* ok = nullptr) const { return asChar(UTF8, ok); }
    /// Length of the 8-bit copy in the encoding plus 1.
    uint32_t charByteSize(Encoding encoding) const;
    uint32_t utf8ByteSize() const { return charByteSize(UTF8); }
    /// malloc'ed copy of the 8-bit form; the caller frees it with free().
    char* copyToMallocChar(Encoding encoding, bool* ok = nullptr) const;
    /// The encoding-0 form as a CString.
    CString toCString() const;

    /// True when the cached 8-bit copy does not reflect the text.
    bool isNarrowStale() const { return d_ ? d_->narrowStale : true; }
    /// 0 = exactness of the cached copy not determined, 1 = exact, 2 = lossy.
    int narrowStatus() const { return d_ ? d_->narrowStatus : 0; }

    // Assignment.
    IString& operator=(const IString& other);
    IString& operator=(IString&& other) noexcept;
    /// Copies the text; a null pointer empties the string.
    IString& assign(const char16_t* text);
    IString& assign(const char* text, Encoding encoding, bool* ok = nullptr);
    IString& assign(const CString& text, Encoding encoding, bool* ok = nullptr);
    /// Exchanges the texts; both cached copies become stale.
    void swap(IString& other) noexcept;

    // Editing. Positions past the end are taken as the end.
    IString& append(const IString& other);
    IString& append(const char16_t* text);
    IString& append(char16_t unit);
    IString& insert(uint32_t pos, const IString& other);
    IString& insert(uint32_t pos, const char16_t* text);
    IString& insert(uint32_t pos, char16_t unit);
    IString& prepend(const IString& other) { return insert(0, other); }
    IString& prepend(const char16_t* text) { return insert(0, text); }
    IString& prepend(char16_t unit) { return insert(0, unit); }
    /// Removes count units from pos (npos: up to the end); nothing when empty.
    void erase(uint32_t pos, uint32_t count = npos);
    IString& remove(uint32_t pos, uint32_t count = npos);
    IString& replace(uint32_t pos, uint32_t count, const IString& other);
    IString& replace(uint32_t pos, uint32_t count, const char16_t* text);
    IString& replace(uint32_t pos, uint32_t count, char16_t unit);
    /// Replaces every occurrence of from by to, left to right; inserted text
    /// is never searched again and an empty `from` replaces nothing.
    IString& replaceAll(const IString& from, const IString& to);

    // Searches: npos when this or the sought text is empty, or when the
    // start lies past the end; rfind takes npos as "from the end".
    uint32_t find(const IString& s, uint32_t pos = 0) const;
    uint32_t find(const char16_t* s, uint32_t pos = 0) const;
    uint32_t find(char16_t unit, uint32_t pos = 0) const;
    uint32_t rfind(const IString& s, uint32_t pos = npos) const;
    uint32_t rfind(const char16_t* s, uint32_t pos = npos) const;
    uint32_t rfind(char16_t unit, uint32_t pos = npos) const;
    uint32_t findFirstOf(const IString& set, uint32_t pos = 0) const;
    uint32_t findLastOf(const IString& set, uint32_t pos = npos) const;
    template <class Pred> uint32_t findIf(Pred pred, uint32_t pos = 0) const;
    template <class Pred> uint32_t rfindIf(Pred pred, uint32_t pos = npos) const;

    /// Units from pos, count clamped to the end; the result ends at the
    /// first NUL unit.
    IString substr(uint32_t pos, uint32_t count = npos) const;
    void substr(IString& target, uint32_t pos, uint32_t count = npos) const;

    /// Three-way comparison by unit values; a proper prefix comes first.
    int compare(const IString& other) const;
    int compareNoCase(const IString& other) const;
    /// Locale order (wcscoll of the current locale).
    int collate(const IString& other) const;
    int collateNoCase(const IString& other) const;

    IString& toLower();
    IString& toUpper();
    /// Remove leading (trailing) units of the wide space test, or units
    /// equal to the given one.
    IString& trimLeft();
    IString& trimRight();
    IString& trimLeft(char16_t unit);
    IString& trimRight(char16_t unit);
    /// Every unit below 128; true for an empty string.
    bool isAscii() const;

    /// Formats into this string (rules above). An empty result empties the
    /// string and returns 0; a bad format returns npos and keeps the text.
    /// An 8-bit format is decoded with encoding 0 first. The first buffer
    /// size is only a hint for the first reservation.
    template <class... Args> uint32_t format(const char16_t* fmt, Args... args) {
        static_assert(formatArgumentsOk<Args...>, "format arguments must be scalars");
        return formatArgs(256, fmt, args...);
    }
    template <class... Args> uint32_t format(const IString& fmt, Args... args) {
        static_assert(formatArgumentsOk<Args...>, "format arguments must be scalars");
        return formatArgs(256, fmt.asWChar(), args...);
    }
    template <class... Args>
    uint32_t format(uint32_t firstSize, const char16_t* fmt, Args... args) {
        static_assert(formatArgumentsOk<Args...>, "format arguments must be scalars");
        return formatArgs(firstSize, fmt, args...);
    }
    template <class... Args> uint32_t format(uint32_t firstSize, const IString& fmt, Args... args) {
        static_assert(formatArgumentsOk<Args...>, "format arguments must be scalars");
        return formatArgs(firstSize, fmt.asWChar(), args...);
    }
    template <class... Args> uint32_t format(const char* fmt, Args... args) {
        static_assert(formatArgumentsOk<Args...>, "format arguments must be scalars");
        return formatArgs(256, fmt, args...);
    }
    template <class... Args> uint32_t format(uint32_t firstSize, const char* fmt, Args... args) {
        static_assert(formatArgumentsOk<Args...>, "format arguments must be scalars");
        return formatArgs(firstSize, fmt, args...);
    }
    uint32_t vformat(const char16_t* fmt, va_list args);
    uint32_t vformat(uint32_t firstSize, const char16_t* fmt, va_list args);
    uint32_t vformat(const char* fmt, va_list args);
    uint32_t vformat(uint32_t firstSize, const char* fmt, va_list args);

private:
    uint32_t formatArgs(uint32_t firstSize, const char16_t* fmt, ...);
    uint32_t formatArgs(uint32_t firstSize, const char* fmt, ...);
    void init(const char16_t* s, uint32_t n);
    // Makes room for n units (keeping the text) and returns the record.
    IStringData* grow(uint32_t n);
    void setLength(uint32_t n);
    void markStale();
    IString& replaceUnits(uint32_t pos, uint32_t count, const char16_t* s, uint32_t n);
    IString& decode(const char* text, uint32_t n, Encoding encoding, bool* ok);

    mutable IStringData* d_ = nullptr;
};

inline bool operator==(const IString& a, const IString& b) {
    return a.compare(b) == 0;
}
inline bool operator!=(const IString& a, const IString& b) {
    return a.compare(b) != 0;
}
/// The ordering of every sorted container keyed by strings.
inline bool operator<(const IString& a, const IString& b) {
    return a.compare(b) < 0;
}
inline bool operator>(const IString& a, const IString& b) {
    return a.compare(b) > 0;
}
inline bool operator<=(const IString& a, const IString& b) {
    return a.compare(b) <= 0;
}
inline bool operator>=(const IString& a, const IString& b) {
    return a.compare(b) >= 0;
}
IString operator+(const IString& a, const IString& b);
inline IString& operator+=(IString& a, const IString& b) {
    return a.append(b);
}
inline void swap(IString& a, IString& b) noexcept {
    a.swap(b);
}

// Character classes. The narrow tests are those of the "C" locale (bytes
// above 127 belong to no class); the wide tests are Unicode classes, with a
// table of extra symbols (arrows, maths and box-drawing signs, circled
// numbers, CJK marks, full-width currency) that count as alphanumeric,
// graphic and printable and not as punctuation.

bool isAscii(char c);
bool isUpper(char c);
bool isLower(char c);
bool isDigit(char c);
bool isXDigit(char c);
bool isSpace(char c);
bool isCntrl(char c);
/// '\n' or '\r'.
bool isNewline(char c);
bool isTab(char c);
bool isAlnum(char c);
/// isAlnum and not isDigit.
bool isAlpha(char c);
bool isPunct(char c);
bool isPrint(char c);
bool isGraph(char c);
char toUpper(char c);
char toLower(char c);

bool isAsciiW(char16_t c);
bool isUpperW(char16_t c);
bool isLowerW(char16_t c);
bool isDigitW(char16_t c);
bool isXDigitW(char16_t c);
bool isSpaceW(char16_t c);
bool isCntrlW(char16_t c);
bool isNewlineW(char16_t c);
bool isTabW(char16_t c);
bool isAlnumW(char16_t c);
bool isAlphaW(char16_t c);
bool isPunctW(char16_t c);
bool isPrintW(char16_t c);
bool isGraphW(char16_t c);
char16_t toUpperW(char16_t c);
char16_t toLowerW(char16_t c);
/// True for the units of the extra-symbol table.
bool isExtraSymbolW(char16_t c);

template <class Pred> uint32_t CString::findIf(Pred pred, uint32_t pos) const {
    const char* s = asChar();
    for (uint32_t i = pos, n = length(); i < n; ++i)
        if (pred(s[i]))
            return i;
    return npos;
}

template <class Pred> uint32_t CString::rfindIf(Pred pred, uint32_t pos) const {
    uint32_t n = length();
    if (n == 0)
        return npos;
    const char* s = asChar();
    for (uint32_t i = pos >= n ? n - 1 : pos;; --i) {
        if (pred(s[i]))
            return i;
        if (i == 0)
            return npos;
    }
}

template <class Pred> uint32_t IString::findIf(Pred pred, uint32_t pos) const {
    const char16_t* s = asWChar();
    for (uint32_t i = pos, n = length(); i < n; ++i)
        if (pred(s[i]))
            return i;
    return npos;
}

template <class Pred> uint32_t IString::rfindIf(Pred pred, uint32_t pos) const {
    uint32_t n = length();
    if (n == 0)
        return npos;
    const char16_t* s = asWChar();
    for (uint32_t i = pos >= n ? n - 1 : pos;; --i) {
        if (pred(s[i]))
            return i;
        if (i == 0)
            return npos;
    }
}

} // namespace ktString
