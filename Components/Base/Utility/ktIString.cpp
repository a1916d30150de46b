/*
 * Keeps a mutable UTF-16 string in one heap record, d_, that holds the text, its length and
 * capacity and a cached 8-bit copy; a null d_ is an empty string. Inserting, erasing, replacing
 * and assigning wide text go through replaceUnits(), while 8-bit input goes through decode(); both
 * size the record with grow(), end it with setLength() and then call markStale(). asChar()
 * rebuilds the 8-bit copy on demand, even on a const string, and the other narrow accessors read
 * the copy it leaves behind. Searches run on string views of the text. The character functions at
 * the end serve trimming and case conversion.
 */
#include "Components/Base/Utility/ktString.h"

#include "Components/Base/Utility/ktHash.h"
#include "Components/Base/Utility/ktStringFormatPrivate.h"
#include "Components/Base/Utility/ktStringPrivate.h"
#include "Components/Base/Utility/ktTextCodecPrivate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <locale.h>
#include <new>
#include <string>
#include <string_view>
#include <wchar.h>
#include <wctype.h>

namespace ktString {

namespace {

using detail::checkedSum;
using detail::grownCapacity;

// Header and text share one allocation with one unit more than the capacity, kept for the
// terminator: capacity 10 reserves 11 units, or 22 bytes, after the header. Capacity 0 is valid
// and holds just the NUL.
IStringData* newRecord(uint32_t capacity) {
    void* block = ::operator new(sizeof(IStringData) + (size_t(capacity) + 1) * sizeof(char16_t));
    auto* d = new (block) IStringData;
    d->capacity = capacity;
    d->text()[0] = 0;
    return d;
}

// Undoes newRecord(). The record was built by placement new in raw storage, so its destructor must
// be called by hand before the block is released. Null is accepted, so strings without a record
// need no test.
void freeRecord(IStringData* d) {
    if (d) {
        d->~IStringData();
        ::operator delete(d);
    }
}

uint32_t unitLength(const char16_t* s) {
    return s ? static_cast<uint32_t>(codec::unitLength(s)) : 0;
}

std::u16string_view unitsOf(const IString& s) {
    return {s.asWChar(), s.length()};
}

// The view's npos is a size_t and has to be mapped to the 32-bit String::npos explicitly, so that
// callers can compare against it.
uint32_t toPos(std::size_t p) {
    return p == std::u16string_view::npos ? String::npos : static_cast<uint32_t>(p);
}

// UTF-16 to the 32-bit wchar_t of the C library, for collation.
std::wstring toWchar(const IString& s) {
    std::wstring w;
    const char16_t* p = s.asWChar();
    for (uint32_t i = 0, n = s.length(); i < n; ++i) {
        char32_t c = p[i];
        // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. The i + 1 < n test stops a high half at the end from reading further;
        // an unpaired half is passed on unchanged.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        }
        w.push_back(static_cast<wchar_t>(c));
    }
    return w;
}

} // namespace

// ---------------------------------------------------------------- IString

IString::IString(const char16_t* text) {
    assign(text);
}

// A null text gives an empty string whatever the length. With an explicit length, NUL units inside
// the text are copied too.
IString::IString(const char16_t* text, uint32_t length) {
    if (text)
        replaceUnits(0, 0, text, length);
}

IString::IString(char16_t unit) {
    replaceUnits(0, 0, &unit, 1);
}

// The units are filled in before setLength() publishes the length and writes the terminator. A
// count of 0 leaves the string without a record.
IString::IString(uint32_t count, char16_t unit) {
    if (count == 0)
        return;
    IStringData* d = grow(count);
    std::fill_n(d->text(), count, unit);
    setLength(count);
}

// A copy is the other text read as a NUL-terminated string.
IString::IString(const IString& other) : String() {
    const char16_t* s = other.asWChar();
    init(s, static_cast<uint32_t>(codec::unitLength(s, other.length())));
}

// First text of a new string: a record of exactly its size.
void IString::init(const char16_t* s, uint32_t n) {
    if (n == 0)
        return;
    if (n > maxLength())
        throw std::length_error("ktString: text longer than the maximum length");
    // d_ is overwritten without being freed, so init() may run only on a string that has no record
    // yet. The size does not go through grownCapacity(), so there is no spare room and the first
    // append reallocates.
    d_ = newRecord(n);
    std::memcpy(d_->text(), s, size_t(n) * sizeof(char16_t));
    d_->length = n;
    d_->text()[n] = 0;
}

IString::IString(const char* text, Encoding encoding, bool* ok) {
    decode(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0, encoding, ok);
}

IString::IString(const CString& text, Encoding encoding, bool* ok) {
    decode(text.asChar(), static_cast<uint32_t>(std::strlen(text.asChar())), encoding, ok);
}

// A NUL char counts as no text at all, so the result is empty and *ok becomes true.
IString::IString(char c, Encoding encoding, bool* ok) {
    decode(&c, c ? 1 : 0, encoding, ok);
}

// As with a single char, repeating NUL gives an empty string rather than count NUL units.
IString::IString(uint32_t count, char c, Encoding encoding, bool* ok) {
    std::string bytes(c ? count : 0, c);
    decode(bytes.data(), static_cast<uint32_t>(bytes.size()), encoding, ok);
}

IString::~IString() {
    freeRecord(d_);
}

uint32_t IString::capacity() const {
    return d_ ? d_->capacity : 0;
}

// Never shrinks. The return value is the capacity really held, which can be larger than n.
uint32_t IString::reserve(uint32_t n) {
    if (n > capacity())
        grow(n);
    return capacity();
}

// Returns a record with room for at least n units, keeping text and cache. With no record it
// creates one even for n = 0, which at() relies on. When it reallocates, earlier pointers into the
// text become invalid.
IStringData* IString::grow(uint32_t n) {
    if (d_ && n <= d_->capacity)
        return d_;
    IStringData* d = newRecord(grownCapacity(capacity(), n, maxLength()));
    if (d_) {
        d->length = d_->length;
        // The extra unit brings the terminator along, so the new record is valid at once.
        std::memcpy(d->text(), d_->text(), (size_t(d_->length) + 1) * sizeof(char16_t));
        d->narrowStale = d_->narrowStale;
        d->narrowEncoding = d_->narrowEncoding;
        d->narrowStatus = d_->narrowStatus;
        // Moving the cached copy, instead of dropping it, keeps it usable after a mere reserve()
        // and spares a conversion.
        d->narrow = std::move(d_->narrow);
        freeRecord(d_);
    }
    d_ = d;
    return d;
}

// Allocates only when there is no record; otherwise the caller must have made sure that n fits the
// capacity. Units added by a longer length are not initialised here, and the cache is left alone,
// so callers that change text also call markStale().
void IString::setLength(uint32_t n) {
    if (!d_) {
        if (n == 0)
            return;
        grow(n);
    }
    d_->length = n;
    d_->text()[n] = 0;
}

// Must follow each change of the text, or asChar() would hand out the old conversion. narrowStatus
// is 0 for exactness not determined, 1 for exact and 2 for inexact.
void IString::markStale() {
    if (d_) {
        d_->narrowStale = true;
        d_->narrowStatus = 0;
    }
}

// Replaces count units at pos with n units from s. Positions and counts past the end are clamped,
// so they append or cut the tail instead of failing. With "abcdef", pos 2, count 3 and "X", the
// new length is 4, the single tail unit moves from index 5 to 3, and the result is "abXf".
IString& IString::replaceUnits(uint32_t pos, uint32_t count, const char16_t* s, uint32_t n) {
    const uint32_t len = length();
    pos = std::min(pos, len);
    count = std::min(count, len - pos);
    // The source may lie inside this string's own buffer.
    std::u16string saved;
    // Such a source needs its own copy, because grow() may free the buffer and the memmove below
    // may shift the units before they are read. This is what makes s.append(s) work.
    if (d_ && n && s >= d_->text() && s <= d_->text() + d_->capacity) {
        saved.assign(s, n);
        s = saved.data();
    }
    const uint32_t newLength = checkedSum(len - count, n, maxLength());
    // Clearing keeps an existing record for reuse and does not allocate one when there is none.
    if (newLength == 0) {
        setLength(0);
        markStale();
        return *this;
    }
    char16_t* p = grow(newLength)->text();
    // The tail must move before the new text is written, or a longer replacement would overwrite
    // it. Old and new places can overlap, hence memmove. The terminator is not moved; setLength()
    // writes it again.
    std::memmove(p + pos + n, p + pos + count, (len - pos - count) * sizeof(char16_t));
    // Erasing passes a null s with n = 0, and memcpy must not be given a null pointer.
    if (n)
        std::memcpy(p + pos, s, n * sizeof(char16_t));
    setLength(newLength);
    markStale();
    return *this;
}

// Decoding of 8-bit text. `ok` starts false and ends true only when the
// whole text decoded exactly; undecodable input still yields a string.
IString& IString::decode(const char* text, uint32_t n, Encoding encoding, bool* ok) {
    if (ok)
        *ok = false;
    // A leading UTF-8 byte-order mark is not part of the text: EF BB BF 41 decodes to the single
    // unit 0041.
    if (encoding == UTF8 && n >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF) {
        text += 3;
        n -= 3;
    }
    // An empty text (or a lone byte-order mark) is an exact, empty string.
    if (!text || n == 0) {
        setLength(0);
        markStale();
        if (ok)
            *ok = true;
        return *this;
    }
    // Decoding runs twice: the first pass has no output and only counts units, so the record can
    // be sized before the second pass writes. The locale decoder takes no exactness flag, so exact
    // keeps its initial true on that path.
    bool exact = true;
    std::size_t units = encoding == UTF8 ? codec::decodeUTF8(text, n, nullptr, &exact)
                                         : codec::decodeLocale(text, n, nullptr);
    // Checked while the count is still a size_t, before the cast to 32 bits could cut it.
    if (units > maxLength())
        throw std::length_error("ktString: text longer than the maximum length");
    // The source may be this string's own cached 8-bit copy, which growing
    // the record moves but never frees.
    IStringData* d = grow(static_cast<uint32_t>(units));
    if (encoding == UTF8)
        codec::decodeUTF8(text, n, d->text(), nullptr);
    else
        codec::decodeLocale(text, n, d->text());
    setLength(static_cast<uint32_t>(units));
    markStale();
    if (ok)
        *ok = exact;
    return *this;
}

// grow(0) guarantees a record, so even an empty string has its terminator to refer to. The index
// is not checked. The cache is marked stale now, not when the caller writes, so write through the
// reference before the next asChar(), and do not keep it across a call that can reallocate.
char16_t& IString::at(uint32_t index) {
    IStringData* d = grow(0);
    markStale();
    return d->text()[index];
}

// The caller owns the block and releases it with free(). Null is returned when malloc fails.
char16_t* IString::copyToMalloc() const {
    auto* p = static_cast<char16_t*>(std::malloc(byteSize()));
    if (p)
        std::memcpy(p, asWChar(), byteSize());
    return p;
}

// Unlike copyToMalloc(), the result must be released with delete[], and a failed allocation
// throws.
char16_t* IString::dupWide() const {
    auto* p = new char16_t[length() + 1];
    std::memcpy(p, asWChar(), byteSize());
    return p;
}

uint32_t IString::hash() const {
    return hashWide(asWChar(), length());
}

// The cache rule: a copy built for the wanted encoding is reused; asking
// with `ok` while its exactness is undetermined rebuilds it.
const char* IString::asChar(Encoding encoding, bool* ok) const {
    // Any value other than UTF8 is folded to Locale, so the comparison with the cached encoding
    // sees just two cases.
    encoding = encoding == UTF8 ? UTF8 : Locale;
    // An empty string gets a record here too, as the cache needs a place to live. Since this const
    // method writes to the object, concurrent calls on the same string need outside locking.
    if (!d_)
        d_ = newRecord(0);
    IStringData* d = d_;
    if (ok && d->narrowStatus == 0)
        d->narrowStale = true;
    if (!d->narrowStale && d->narrowEncoding == encoding) {
        if (ok)
            *ok = d->narrowStatus == 1;
        return d->narrow.asChar();
    }
    if (ok)
        *ok = false;
    // Stays 0 for ordinary text when the caller passes no ok, so a later call that does ask
    // converts again and settles it.
    d->narrowStatus = 0;
    if (d->length == 0) {
        d->narrow.setLength(0);
        d->narrowStatus = 1;
        if (ok)
            *ok = true;
    } else {
        // Like the C library's converters, the conversion reads the text up
        // to its first NUL unit; a text that begins with one cannot be
        // converted at all.
        const char16_t* text = d->text();
        const std::size_t n = codec::unitLength(text, d->length);
        if (n == 0) {
            d->narrow.setLength(0);
            d->narrowStatus = 2;
        } else {
            // For UTF-8 the first pass measures the bytes and sets exact; for the locale one byte
            // per unit is reserved and exact comes from the writing pass.
            bool exact = true;
            std::size_t bytes = encoding == UTF8 ? codec::encodeUTF8(text, n, nullptr, &exact) : n;
            char* out = d->narrow.grow(static_cast<uint32_t>(bytes));
            if (encoding == UTF8)
                codec::encodeUTF8(text, n, out, nullptr);
            else
                codec::encodeLocale(text, n, out, &exact);
            d->narrow.setLength(static_cast<uint32_t>(bytes));
            if (ok) {
                d->narrowStatus = exact ? 1 : 2;
                *ok = exact;
            }
        }
    }
    // There is one cache for both encodings, so alternating between them converts each time and
    // replaces the text behind the pointer returned before.
    d->narrowEncoding = encoding;
    d->narrowStale = false;
    return d->narrow.asChar();
}

// The asChar() call is made for its effect: afterwards d_ is not null and narrow holds the wanted
// encoding. The extra byte is the terminator.
uint32_t IString::charByteSize(Encoding encoding) const {
    asChar(encoding);
    return d_->narrow.length() + 1;
}

// Release the result with free(); it is null when malloc fails, while *ok still reports on the
// conversion alone.
char* IString::copyToMallocChar(Encoding encoding, bool* ok) const {
    asChar(encoding, ok);
    const uint32_t size = d_->narrow.length() + 1;
    auto* p = static_cast<char*>(std::malloc(size));
    if (p)
        std::memcpy(p, d_->narrow.asChar(), size);
    return p;
}

CString IString::toCString() const {
    asChar(Locale);
    return d_->narrow;
}

// Like copy construction, this takes the other text up to its first NUL. It reuses this string's
// record when the text fits.
IString& IString::operator=(const IString& other) {
    if (this != &other) {
        const char16_t* s = other.asWChar();
        replaceUnits(0, length(), s, static_cast<uint32_t>(codec::unitLength(s, other.length())));
    }
    return *this;
}

// Takes over the whole record, cached copy included, and leaves the other string empty with no
// record.
IString& IString::operator=(IString&& other) noexcept {
    if (this != &other) {
        freeRecord(d_);
        d_ = std::exchange(other.d_, nullptr);
    }
    return *this;
}

// A null text clears the string.
IString& IString::assign(const char16_t* text) {
    return replaceUnits(0, length(), text, unitLength(text));
}

IString& IString::assign(const char* text, Encoding encoding, bool* ok) {
    return decode(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0, encoding, ok);
}

IString& IString::assign(const CString& text, Encoding encoding, bool* ok) {
    // Decode from a copy: the CString may be this string's own cache.
    CString bytes(text.asChar());
    return decode(bytes.asChar(), bytes.length(), encoding, ok);
}

// Only the record pointers change hands, so no text is copied; both strings convert afresh at
// their next asChar().
void IString::swap(IString& other) noexcept {
    std::swap(d_, other.d_);
    markStale();
    other.markStale();
}

// Uses the stored length, so NUL units inside the other text are appended as well, unlike in
// copying or assigning.
IString& IString::append(const IString& other) {
    return replaceUnits(length(), 0, other.asWChar(), other.length());
}
IString& IString::append(const char16_t* text) {
    return replaceUnits(length(), 0, text, unitLength(text));
}
IString& IString::append(char16_t unit) {
    return replaceUnits(length(), 0, &unit, 1);
}

// A pos beyond the end appends.
IString& IString::insert(uint32_t pos, const IString& other) {
    return replaceUnits(pos, 0, other.asWChar(), other.length());
}
IString& IString::insert(uint32_t pos, const char16_t* text) {
    return replaceUnits(pos, 0, text, unitLength(text));
}
IString& IString::insert(uint32_t pos, char16_t unit) {
    return replaceUnits(pos, 0, &unit, 1);
}

// An oversized count removes everything from pos on. An empty string returns early and keeps its
// cache.
void IString::erase(uint32_t pos, uint32_t count) {
    if (isEmpty())
        return;
    replaceUnits(pos, count, nullptr, 0);
}

IString& IString::remove(uint32_t pos, uint32_t count) {
    erase(pos, count);
    return *this;
}

IString& IString::replace(uint32_t pos, uint32_t count, const IString& other) {
    return replaceUnits(pos, count, other.asWChar(), other.length());
}
IString& IString::replace(uint32_t pos, uint32_t count, const char16_t* text) {
    return replaceUnits(pos, count, text, unitLength(text));
}
IString& IString::replace(uint32_t pos, uint32_t count, char16_t unit) {
    return replaceUnits(pos, count, &unit, 1);
}

// Works from left to right and never searches text it has just inserted, so it ends even when to
// contains from: replacing "a" by "aa" in "aaa" hits indexes 0, 2 and 4 and gives "aaaaaa". An
// empty from changes nothing.
IString& IString::replaceAll(const IString& from, const IString& to) {
    if (from.isEmpty())
        return *this;
    const std::u16string f(unitsOf(from)), t(unitsOf(to)); // either may be this string
    const auto fn = static_cast<uint32_t>(f.size()), tn = static_cast<uint32_t>(t.size());
    uint32_t a = toPos(unitsOf(*this).find(f, 0));
    while (a != npos) {
        replaceUnits(a, fn, t.data(), tn);
        // Summed in 64 bits so that a position near the 32-bit limit cannot wrap round to the
        // start.
        uint64_t next = uint64_t(a) + tn;
        if (next >= length())
            break;
        a = toPos(unitsOf(*this).find(f, static_cast<std::size_t>(next)));
    }
    return *this;
}

// An empty search text is never found, whereas a plain string view would report a match at pos.
uint32_t IString::find(const IString& s, uint32_t pos) const {
    if (isEmpty() || s.isEmpty() || pos >= length())
        return npos;
    return toPos(unitsOf(*this).find(unitsOf(s), pos));
}

// A null s has length 0 and is therefore not found.
uint32_t IString::find(const char16_t* s, uint32_t pos) const {
    const uint32_t n = unitLength(s);
    if (isEmpty() || n == 0 || pos >= length())
        return npos;
    return toPos(unitsOf(*this).find(std::u16string_view(s, n), pos));
}

uint32_t IString::find(char16_t unit, uint32_t pos) const {
    if (isEmpty() || pos >= length())
        return npos;
    return toPos(unitsOf(*this).find(unit, pos));
}

// pos is the last index at which a match may start, and npos means search from the end. In "abab",
// rfind of "ab" gives 2 with npos and 0 with pos 1. Any other pos at or past the length gives npos
// instead of being clamped.
uint32_t IString::rfind(const IString& s, uint32_t pos) const {
    if (isEmpty() || s.isEmpty() || (pos != npos && pos >= length()))
        return npos;
    return toPos(unitsOf(*this).rfind(unitsOf(s), pos == npos ? std::u16string_view::npos : pos));
}

uint32_t IString::rfind(const char16_t* s, uint32_t pos) const {
    const uint32_t n = unitLength(s);
    if (isEmpty() || n == 0 || (pos != npos && pos >= length()))
        return npos;
    return toPos(unitsOf(*this).rfind(std::u16string_view(s, n),
                                      pos == npos ? std::u16string_view::npos : pos));
}

uint32_t IString::rfind(char16_t unit, uint32_t pos) const {
    if (isEmpty() || (pos != npos && pos >= length()))
        return npos;
    return toPos(unitsOf(*this).rfind(unit, pos == npos ? std::u16string_view::npos : pos));
}

uint32_t IString::findFirstOf(const IString& set, uint32_t pos) const {
    if (isEmpty() || set.isEmpty() || pos >= length())
        return npos;
    return toPos(unitsOf(*this).find_first_of(unitsOf(set), pos));
}

// Here a pos past the end is clamped to the last index, unlike in rfind().
uint32_t IString::findLastOf(const IString& set, uint32_t pos) const {
    if (isEmpty() || set.isEmpty())
        return npos;
    return toPos(unitsOf(*this).find_last_of(unitsOf(set), pos >= length() ? lastIndex() : pos));
}

// The count is clamped to what is left, so substr(4, 10) of "abcdef" takes min(10, 2) units, "ef".
// The result also ends at the first NUL inside the range.
IString IString::substr(uint32_t pos, uint32_t count) const {
    const uint32_t len = length();
    if (pos >= len)
        return IString();
    const char16_t* s = asWChar() + pos;
    return IString(s, static_cast<uint32_t>(codec::unitLength(s, std::min(count, len - pos))));
}

// The piece is built before the assignment, so target may be this string itself.
void IString::substr(IString& target, uint32_t pos, uint32_t count) const {
    target = substr(pos, count);
}

// Orders by 16-bit units, not by characters: a surrogate pair starting with D83D sorts before the
// single unit FF5E, though its character number is higher.
int IString::compare(const IString& other) const {
    int c = unitsOf(*this).compare(unitsOf(other));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Unit by unit, the same order as comparing lower-cased copies.
int IString::compareNoCase(const IString& other) const {
    const char16_t* a = asWChar();
    const char16_t* b = other.asWChar();
    const uint32_t na = length(), nb = other.length(), n = std::min(na, nb);
    for (uint32_t i = 0; i < n; ++i) {
        const char16_t x = toLowerW(a[i]), y = toLowerW(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With all shared units equal, the shorter text comes first.
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

// Follows the collation rules of the program's current locale, unlike the character classes below.
// wcscoll reads NUL-terminated text, so units after a NUL do not count; only the sign of the
// result has meaning.
int IString::collate(const IString& other) const {
    return wcscoll(toWchar(*this).c_str(), toWchar(other).c_str());
}

// toLower() changes a string in place, so it is applied to copies.
int IString::collateNoCase(const IString& other) const {
    IString a(*this), b(other);
    return a.toLower().collate(b.toLower());
}

// Each unit maps to one unit, so the length stays the same and the text can be overwritten
// directly. That bypasses replaceUnits(), hence the markStale() call. Without a record the length
// is 0 and the loop does not touch d_.
IString& IString::toLower() {
    for (uint32_t i = 0, n = length(); i < n; ++i)
        d_->text()[i] = toLowerW(d_->text()[i]);
    markStale();
    return *this;
}

IString& IString::toUpper() {
    for (uint32_t i = 0, n = length(); i < n; ++i)
        d_->text()[i] = toUpperW(d_->text()[i]);
    markStale();
    return *this;
}

// Counts first and erases once, so the rest of the text moves a single time. When nothing is
// trimmed, the cached 8-bit copy stays valid.
IString& IString::trimLeft() {
    uint32_t n = 0;
    while (n < length() && isSpaceW(asWChar()[n]))
        ++n;
    if (n)
        erase(0, n);
    return *this;
}

IString& IString::trimRight() {
    uint32_t n = length();
    while (n > 0 && isSpaceW(asWChar()[n - 1]))
        --n;
    if (n < length())
        erase(n);
    return *this;
}

IString& IString::trimLeft(char16_t unit) {
    uint32_t n = 0;
    while (n < length() && asWChar()[n] == unit)
        ++n;
    if (n)
        erase(0, n);
    return *this;
}

IString& IString::trimRight(char16_t unit) {
    uint32_t n = length();
    while (n > 0 && asWChar()[n - 1] == unit)
        --n;
    if (n < length())
        erase(n);
    return *this;
}

bool IString::isAscii() const {
    for (uint32_t i = 0, n = length(); i < n; ++i)
        if (asWChar()[i] >= 128)
            return false;
    return true;
}

uint32_t IString::vformat(const char16_t* fmt, va_list args) {
    return vformat(256, fmt, args);
}

// firstSize only sets the initial reservation, capped at 65536 units; longer output still fits.
// Formatting goes to a separate buffer, so arguments may point into this string's text, and a
// failure returns npos with the string unchanged.
uint32_t IString::vformat(uint32_t firstSize, const char16_t* fmt, va_list args) {
    std::u16string out;
    out.reserve(std::min<uint32_t>(firstSize, 65536));
    if (!formatting::appendFormatV(out, fmt, args) || out.size() > maxLength())
        return npos;
    // The text ends at the first NUL written (a %C of 0).
    replaceUnits(0, length(), out.data(),
                 static_cast<uint32_t>(codec::unitLength(out.data(), out.size())));
    return length();
}

uint32_t IString::vformat(const char* fmt, va_list args) {
    return vformat(256, fmt, args);
}

// The format itself is decoded from the locale encoding into a buffer of one unit per byte. A null
// format returns npos.
uint32_t IString::vformat(uint32_t firstSize, const char* fmt, va_list args) {
    if (!fmt)
        return npos;
    const std::size_t n = std::strlen(fmt);
    std::u16string wide(n, u'\0');
    codec::decodeLocale(fmt, n, wide.data());
    return vformat(firstSize, wide.c_str(), args);
}

uint32_t IString::formatArgs(uint32_t firstSize, const char16_t* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    uint32_t n = vformat(firstSize, fmt, args);
    va_end(args);
    return n;
}

uint32_t IString::formatArgs(uint32_t firstSize, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    uint32_t n = vformat(firstSize, fmt, args);
    va_end(args);
    return n;
}

// The copy takes a up to its first NUL, while append() takes the full stored length of b.
IString operator+(const IString& a, const IString& b) {
    IString r(a);
    r.append(b);
    return r;
}

// ------------------------------------------------- wide character classes
//
// Unicode classes and case mapping come from a C.UTF-8 locale object, so
// they do not depend on the program's global locale.

namespace {

// Created once, at first use, and kept for the life of the program. If C.UTF-8 is not available,
// the plain C locale takes its place.
locale_t wideLocale() {
    static locale_t locale = [] {
        locale_t l = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(0));
        return l ? l : newlocale(LC_ALL_MASK, "C", locale_t(0));
    }();
    return locale;
}

// Symbols that the classes treat as alphanumeric, graphic and printable and
// not as punctuation; ascending.
constexpr char16_t kExtraSymbols[] = {
    0x2103, 0x2116, 0x2121, 0x2190, 0x2191, 0x2192, 0x2193, 0x21D2, 0x21D4, 0x2200, 0x2202, 0x2203,
    0x2207, 0x2208, 0x220B, 0x2211, 0x221A, 0x221D, 0x221E, 0x221F, 0x2220, 0x2225, 0x2227, 0x2228,
    0x2229, 0x222A, 0x222B, 0x222C, 0x222E, 0x2234, 0x2235, 0x223D, 0x2252, 0x2260, 0x2261, 0x2266,
    0x2267, 0x226A, 0x226B, 0x2282, 0x2283, 0x2286, 0x2287, 0x22A5, 0x22BF, 0x2312, 0x2460, 0x2461,
    0x2462, 0x2463, 0x2464, 0x2465, 0x2466, 0x2467, 0x2468, 0x2469, 0x246A, 0x246B, 0x246C, 0x246D,
    0x246E, 0x246F, 0x2470, 0x2471, 0x2472, 0x2473, 0x2500, 0x2501, 0x2502, 0x2503, 0x250C, 0x250F,
    0x2510, 0x2513, 0x2514, 0x2517, 0x2518, 0x251B, 0x251C, 0x251D, 0x2520, 0x2523, 0x2524, 0x2525,
    0x2528, 0x252B, 0x252C, 0x252F, 0x2530, 0x2533, 0x2534, 0x2537, 0x2538, 0x253B, 0x253C, 0x253F,
    0x2542, 0x254B, 0x25A0, 0x25A1, 0x25B2, 0x25B3, 0x25BC, 0x25BD, 0x25C6, 0x25C7, 0x25CB, 0x25CE,
    0x25CF, 0x25EF, 0x2605, 0x2606, 0x2640, 0x2642, 0x266A, 0x266D, 0x266F, 0x3005, 0x3012, 0x3013,
    0x309B, 0x309C, 0x309D, 0x309E, 0x30FC, 0x30FD, 0x30FE, 0x3231, 0x3232, 0x3239, 0x32A4, 0x32A5,
    0x32A6, 0x32A7, 0x32A8, 0x3303, 0x330D, 0x3314, 0x3318, 0x3322, 0x3323, 0x3326, 0x3327, 0x332B,
    0x3336, 0x333B, 0x3349, 0x334A, 0x334D, 0x3351, 0x3357, 0x337B, 0x337C, 0x337D, 0x337E, 0x338E,
    0x338F, 0x339C, 0x339D, 0x339E, 0x33A1, 0x33C4, 0x33CD, 0xFF04, 0xFF0B, 0xFF1C, 0xFF1D, 0xFF1E,
    0xFF3E, 0xFF40, 0xFF5C, 0xFF5E, 0xFFE0, 0xFFE1, 0xFFE2, 0xFFE3, 0xFFE4, 0xFFE5,
};
// Catches an entry lost or added by accident. It does not check the ascending order, which the
// binary search in isExtraSymbolW() depends on.
static_assert(sizeof kExtraSymbols / sizeof kExtraSymbols[0] == 178);

bool isSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

} // namespace

bool isExtraSymbolW(char16_t c) {
    return std::binary_search(std::begin(kExtraSymbols), std::end(kExtraSymbols), c);
}

bool isAsciiW(char16_t c) {
    return c < 128;
}
bool isUpperW(char16_t c) {
    return iswupper_l(c, wideLocale()) != 0;
}
bool isLowerW(char16_t c) {
    return iswlower_l(c, wideLocale()) != 0;
}
bool isDigitW(char16_t c) {
    return iswdigit_l(c, wideLocale()) != 0;
}
bool isXDigitW(char16_t c) {
    return iswxdigit_l(c, wideLocale()) != 0;
}
bool isSpaceW(char16_t c) {
    return iswspace_l(c, wideLocale()) != 0;
}
bool isCntrlW(char16_t c) {
    return iswcntrl_l(c, wideLocale()) != 0;
}
bool isNewlineW(char16_t c) {
    return c == u'\n' || c == u'\r';
}
bool isTabW(char16_t c) {
    return c == u'\t';
}
bool isAlnumW(char16_t c) {
    return iswalnum_l(c, wideLocale()) != 0 || isExtraSymbolW(c);
}
// Alphabetic means alphanumeric without the digits, so the extra symbols count as letters: 0x2190
// passes isAlnumW() through the table and is no digit.
bool isAlphaW(char16_t c) {
    return isAlnumW(c) && !isDigitW(c);
}
// Table symbols are excluded because isAlnumW() already claims them; without the test a symbol
// could be in both classes.
bool isPunctW(char16_t c) {
    return iswpunct_l(c, wideLocale()) != 0 && !isExtraSymbolW(c);
}
// The tab is ruled out before the locale is asked.
bool isPrintW(char16_t c) {
    return !isTabW(c) && (iswprint_l(c, wideLocale()) != 0 || isExtraSymbolW(c));
}
bool isGraphW(char16_t c) {
    return iswgraph_l(c, wideLocale()) != 0 || isExtraSymbolW(c);
}

// A unit whose mapping leaves the 16-bit range (or a surrogate half) is
// kept as it is.
char16_t toUpperW(char16_t c) {
    // ASCII is mapped by arithmetic without consulting the locale: 'a' is 97, and 97 - 32 = 65 is
    // 'A'.
    if (c < 128)
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    if (isSurrogate(c))
        return c;
    wint_t r = towupper_l(c, wideLocale());
    return r <= 0xFFFF ? static_cast<char16_t>(r) : c;
}

// toLower() and compareNoCase() both use this mapping, which keeps their results consistent; a
// change here affects both.
char16_t toLowerW(char16_t c) {
    if (c < 128)
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    if (isSurrogate(c))
        return c;
    wint_t r = towlower_l(c, wideLocale());
    return r <= 0xFFFF ? static_cast<char16_t>(r) : c;
}

} // namespace ktString
