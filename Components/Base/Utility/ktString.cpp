/*
 * Implements a growable byte string whose text, length and capacity share one heap block, plus
 * locale-independent character tests. Copy assignments, appends, inserts, erasures and
 * replacements funnel into replaceBytes, which clamps the range, calls grow for room and ends with
 * setLength to store the length and the terminator. A string without a block is empty: length and
 * capacity read as 0 and asChar yields an empty literal. Searches and compare run on string views
 * over the stored length, so embedded NUL bytes take part in them.
 */
#include "Components/Base/Utility/ktString.h"

#include "Components/Base/Utility/ktHash.h"
#include "Components/Base/Utility/ktStringFormatPrivate.h"
#include "Components/Base/Utility/ktStringPrivate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace ktString {

// Record of a CString: the header, then capacity + 1 bytes in the same block.
struct CStringData {
    // Excludes the terminator, as does capacity; a block takes 8 + capacity + 1 bytes.
    uint32_t length;
    uint32_t capacity;
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
};

String::~String() = default;

uint32_t String::lastIndex() const {
    uint32_t n = length();
    return n == 0 ? 0 : n - 1;
}

namespace {

using detail::checkedSum;
using detail::grownCapacity;

uint32_t narrowLength(const char* s) {
    return s ? static_cast<uint32_t>(std::strlen(s)) : 0;
}

std::string_view viewOf(const CString& s) {
    return {s.asChar(), s.length()};
}

uint32_t toStringPos(std::size_t p) {
    return p == std::string_view::npos ? String::npos : static_cast<uint32_t>(p);
}

} // namespace

// ---------------------------------------------------------------- CString

CString::CString(const char* text) {
    assign(text);
}

CString::CString(const char* text, uint32_t length) {
    assign(text, length);
}

CString::CString(char c) {
    replaceBytes(0, 0, &c, 1);
}

CString::CString(uint32_t count, char c) {
    if (count == 0)
        return;
    char* p = grow(count);
    std::memset(p, c, count);
    setLength(count);
}

CString::CString(const CString& other) : String() {
    if (other.length())
        assign(other.asChar(), other.length());
}

CString::~CString() {
    ::operator delete(d_);
}

uint32_t CString::length() const {
    return d_ ? d_->length : 0;
}

uint32_t CString::capacity() const {
    return d_ ? d_->capacity : 0;
}

uint32_t CString::reserve(uint32_t n) {
    if (n > capacity())
        grow(n);
    return capacity();
}

// Makes room for n bytes plus the terminator and keeps the text and length. When a new block is
// needed, pointers from asChar or at into the old one become invalid.
char* CString::grow(uint32_t n) {
    if (d_ && n <= d_->capacity)
        return d_->bytes();
    uint32_t cap = grownCapacity(capacity(), n, maxLength());
    // The old block stays until the copy is done, so a throwing operator new leaves the string
    // unchanged. The size is summed as size_t, because cap + 1 could wrap in 32 bits.
    auto* d = static_cast<CStringData*>(::operator new(sizeof(CStringData) + size_t(cap) + 1));
    d->capacity = cap;
    d->length = length();
    if (d_)
        std::memcpy(d->bytes(), d_->bytes(), size_t(d_->length) + 1);
    else
        d->bytes()[0] = 0;
    ::operator delete(d_);
    d_ = d;
    return d->bytes();
}

// Sets the length without moving text. An existing block is not grown here, so n must not exceed
// its capacity, and the caller fills the bytes up to n itself.
void CString::setLength(uint32_t n) {
    if (!d_) {
        if (n == 0)
            return;
        grow(n);
    }
    d_->length = n;
    d_->bytes()[n] = 0;
}

const char* CString::asChar() const {
    return d_ ? d_->bytes() : "";
}

char* CString::at(uint32_t index) {
    // An empty string may have no block; grow(0) makes one, so the caller gets a writable
    // terminator instead of the shared literal.
    if (!d_)
        grow(0);
    return d_->bytes() + index;
}

char* CString::copyToMalloc() const {
    auto* p = static_cast<char*>(std::malloc(byteSize()));
    if (p)
        std::memcpy(p, asChar(), byteSize());
    return p;
}

uint32_t CString::hash() const {
    return hashBytes(asChar(), length());
}

CString& CString::operator=(const CString& other) {
    if (this != &other)
        assign(other.asChar(), other.length());
    return *this;
}

CString& CString::operator=(CString&& other) noexcept {
    // Self-move must be skipped, since the delete below would free the block about to be taken.
    if (this != &other) {
        ::operator delete(d_);
        d_ = std::exchange(other.d_, nullptr);
    }
    return *this;
}

CString& CString::assign(const char* text) {
    return assign(text, narrowLength(text));
}

CString& CString::assign(const char* text, uint32_t n) {
    // Overwrites the whole text, keeping the block if it is large enough. A null text counts as
    // empty whatever n says.
    return replaceBytes(0, length(), text ? text : "", text ? n : 0);
}

// Replaces count bytes at pos with n bytes from s. For "abcdef" with pos 2, count 3 and "XY", the
// new length is 6 - 3 + 2 = 5, the one tail byte moves from index 5 to 4, and "XY" lands at 2,
// giving "abXYf".
CString& CString::replaceBytes(uint32_t pos, uint32_t count, const char* s, uint32_t n) {
    const uint32_t len = length();
    // A pos past the end becomes an append, and count stops at the end; clamping pos first keeps
    // len - pos from wrapping.
    pos = std::min(pos, len);
    count = std::min(count, len - pos);
    // The source may lie inside this string's own buffer.
    std::string saved;
    // Both grow, which may free the block, and the tail move could spoil such a source, so it is
    // copied out first.
    if (d_ && n && s >= d_->bytes() && s <= d_->bytes() + d_->capacity) {
        saved.assign(s, n);
        s = saved.data();
    }
    const uint32_t newLength = checkedSum(len - count, n, maxLength());
    // Emptying keeps the block for reuse, and a string without one stays without.
    if (newLength == 0) {
        setLength(0);
        return *this;
    }
    char* p = grow(newLength);
    // The tail moves before the new bytes go in, or they could overwrite it; the two ranges may
    // overlap, hence memmove.
    std::memmove(p + pos + n, p + pos + count, len - pos - count);
    // erase passes a null s with n 0, which memcpy must not be given.
    if (n)
        std::memcpy(p + pos, s, n);
    setLength(newLength);
    return *this;
}

CString& CString::append(const CString& other) {
    return replaceBytes(length(), 0, other.asChar(), other.length());
}
CString& CString::append(const char* text) {
    return replaceBytes(length(), 0, text, narrowLength(text));
}
CString& CString::append(char c) {
    return replaceBytes(length(), 0, &c, 1);
}

CString& CString::insert(uint32_t pos, const CString& other) {
    return replaceBytes(pos, 0, other.asChar(), other.length());
}
CString& CString::insert(uint32_t pos, const char* text) {
    return replaceBytes(pos, 0, text, narrowLength(text));
}
CString& CString::insert(uint32_t pos, char c) {
    return replaceBytes(pos, 0, &c, 1);
}

void CString::erase(uint32_t pos, uint32_t count) {
    if (isEmpty())
        return;
    replaceBytes(pos, count, nullptr, 0);
}

CString& CString::remove(uint32_t pos, uint32_t count) {
    erase(pos, count);
    return *this;
}

CString& CString::replace(uint32_t pos, uint32_t count, const CString& other) {
    return replaceBytes(pos, count, other.asChar(), other.length());
}
CString& CString::replace(uint32_t pos, uint32_t count, const char* text) {
    return replaceBytes(pos, count, text, narrowLength(text));
}
CString& CString::replace(uint32_t pos, uint32_t count, char c) {
    return replaceBytes(pos, count, &c, 1);
}

// Scans left to right and resumes after each inserted text, so replacements are not searched
// again: "aaa" with "a" to "aa" ends as six letters instead of looping.
CString& CString::replaceAll(const CString& from, const CString& to) {
    if (from.isEmpty())
        return *this;
    const CString f(from), t(to); // either may be this string
    uint32_t a = find(f, 0);
    while (a != npos) {
        replace(a, f.length(), t);
        uint64_t next = uint64_t(a) + t.length();
        if (next >= length())
            break;
        a = find(f, static_cast<uint32_t>(next));
    }
    return *this;
}

namespace {

// An empty needle finds nothing here, whereas string_view::find would report a match at pos.
uint32_t findIn(std::string_view hay, std::string_view needle, uint32_t pos) {
    if (hay.empty() || needle.empty() || pos >= hay.size())
        return String::npos;
    return toStringPos(hay.find(needle, pos));
}

// npos as the start means "from the end"; any other start past the end
// finds nothing.
uint32_t rfindIn(std::string_view hay, std::string_view needle, uint32_t pos) {
    if (hay.empty() || needle.empty() || (pos != String::npos && pos >= hay.size()))
        return String::npos;
    // pos is the highest index at which a match may start: in "banana", 'a' from 4 gives 3 and
    // from npos gives 5.
    return toStringPos(hay.rfind(needle, pos == String::npos ? std::string_view::npos : pos));
}

std::string_view viewOf(const char* s) {
    return s ? std::string_view(s) : std::string_view();
}

} // namespace

uint32_t CString::find(const CString& s, uint32_t pos) const {
    return findIn(viewOf(*this), viewOf(s), pos);
}
uint32_t CString::find(const char* s, uint32_t pos) const {
    return findIn(viewOf(*this), viewOf(s), pos);
}
uint32_t CString::find(char c, uint32_t pos) const {
    return findIn(viewOf(*this), std::string_view(&c, 1), pos);
}

uint32_t CString::rfind(const CString& s, uint32_t pos) const {
    return rfindIn(viewOf(*this), viewOf(s), pos);
}
uint32_t CString::rfind(const char* s, uint32_t pos) const {
    return rfindIn(viewOf(*this), viewOf(s), pos);
}
uint32_t CString::rfind(char c, uint32_t pos) const {
    return rfindIn(viewOf(*this), std::string_view(&c, 1), pos);
}

uint32_t CString::findFirstOf(const CString& set, uint32_t pos) const {
    if (isEmpty() || set.isEmpty() || pos >= length())
        return npos;
    return toStringPos(viewOf(*this).find_first_of(viewOf(set), pos));
}

uint32_t CString::findLastOf(const CString& set, uint32_t pos) const {
    if (isEmpty() || set.isEmpty())
        return npos;
    // A start at or past the end is pulled back to the last byte, unlike in rfind, where only npos
    // means that.
    return toStringPos(
        viewOf(*this).find_last_of(viewOf(set), pos >= length() ? lastIndex() : pos));
}

CString CString::substr(uint32_t pos, uint32_t count) const {
    const uint32_t len = length();
    if (pos >= len)
        return CString();
    return CString(asChar() + pos, std::min(count, len - pos));
}

int CString::compare(const CString& other) const {
    // Bytes compare as unsigned values, and a string sorts before a longer one that begins with
    // it; the result is reduced to -1, 0 or 1.
    int c = viewOf(*this).compare(viewOf(other));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CString::compare(const char* text) const {
    int c = viewOf(*this).compare(std::string_view(text ? text : ""));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Byte by byte, the same order as comparing lower-cased copies.
int CString::compareNoCase(const CString& other) const {
    const char* a = asChar();
    const char* b = other.asChar();
    const uint32_t na = length(), nb = other.length(), n = std::min(na, nb);
    for (uint32_t i = 0; i < n; ++i) {
        // Unsigned, so bytes from 128 up sort after ASCII even where char is signed.
        const auto x = static_cast<unsigned char>(ktString::toLower(a[i]));
        const auto y = static_cast<unsigned char>(ktString::toLower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

int CString::collate(const CString& other) const {
    // The order follows the current LC_COLLATE locale, and strcoll stops at the first NUL byte.
    return std::strcoll(asChar(), other.asChar());
}

int CString::collateNoCase(const CString& other) const {
    // Lower-casing works in place, so it is done on copies; it changes only A to Z.
    CString a(*this), b(other);
    return a.toLower().collate(b.toLower());
}

CString& CString::toLower() {
    for (uint32_t i = 0, n = length(); i < n; ++i)
        d_->bytes()[i] = ktString::toLower(d_->bytes()[i]);
    return *this;
}

CString& CString::toUpper() {
    for (uint32_t i = 0, n = length(); i < n; ++i)
        d_->bytes()[i] = ktString::toUpper(d_->bytes()[i]);
    return *this;
}

CString& CString::trimLeft() {
    uint32_t n = 0;
    while (n < length() && isSpace(asChar()[n]))
        ++n;
    if (n)
        erase(0, n);
    return *this;
}

CString& CString::trimRight() {
    uint32_t n = length();
    while (n > 0 && isSpace(asChar()[n - 1]))
        --n;
    if (n < length())
        erase(n);
    return *this;
}

CString& CString::trimLeft(char c) {
    uint32_t n = 0;
    while (n < length() && asChar()[n] == c)
        ++n;
    if (n)
        erase(0, n);
    return *this;
}

CString& CString::trimRight(char c) {
    uint32_t n = length();
    while (n > 0 && asChar()[n - 1] == c)
        --n;
    if (n < length())
        erase(n);
    return *this;
}

bool CString::isAscii() const {
    for (uint32_t i = 0, n = length(); i < n; ++i)
        if (!ktString::isAscii(asChar()[i]))
            return false;
    return true;
}

uint32_t CString::vformat(const char* fmt, va_list args) {
    return vformat(256, fmt, args);
}

uint32_t CString::vformat(uint32_t firstSize, const char* fmt, va_list args) {
    // Formatting goes to a separate buffer, so arguments may point into this string, and a failure
    // returns npos with the old text kept.
    std::string out;
    out.reserve(std::min<uint32_t>(firstSize, 65536));
    if (!formatting::appendFormatV(out, fmt, args) || out.size() > maxLength())
        return npos;
    // The text ends at the first NUL written (a %c of 0).
    assign(out.c_str());
    // Less than out.size() when a NUL was written: "ab%cd" with 0 gives 2.
    return length();
}

uint32_t CString::formatArgs(uint32_t firstSize, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    uint32_t n = vformat(firstSize, fmt, args);
    va_end(args);
    return n;
}

bool operator==(const CString& a, const CString& b) {
    return a.length() == b.length() && a.compare(b) == 0;
}

bool operator==(const CString& a, const char* b) {
    // The argument ends at its first NUL, so a CString with an embedded NUL equals no such text.
    return a.compare(b) == 0;
}

CString operator+(const CString& a, const CString& b) {
    CString r(a);
    r.append(b);
    return r;
}

// ------------------------------------------------------ character classes
//
// The narrow tests are those of the "C" locale, written out so that a
// library calling setlocale() cannot change them.

bool isAscii(char c) {
    return static_cast<unsigned char>(c) < 128;
}
bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isXDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool isCntrl(char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}
bool isNewline(char c) {
    return c == '\n' || c == '\r';
}
bool isTab(char c) {
    return c == '\t';
}
bool isAlnum(char c) {
    return isUpper(c) || isLower(c) || isDigit(c);
}
bool isAlpha(char c) {
    return isAlnum(c) && !isDigit(c);
}
bool isPunct(char c) {
    return isGraph(c) && !isAlnum(c);
}
bool isPrint(char c) {
    // Bytes from 128 up fail either way: as signed char they are negative, as unsigned they lie
    // above 0x7F.
    return c >= 0x20 && c < 0x7F;
}
bool isGraph(char c) {
    return c > 0x20 && c < 0x7F;
}
char toUpper(char c) {
    // For 'c', 99 - 97 + 65 gives 67, which is 'C'; bytes outside a to z pass through unchanged.
    return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
char toLower(char c) {
    return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace ktString
