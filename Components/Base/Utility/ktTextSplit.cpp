/*
 * Cuts texts into arrays of pieces, joins pieces again, and escapes or deduplicates texts. The two
 * tokenizers advance one index through the text: skip blanks, gather an argument, append it once
 * it is complete, and start over until the text ends or a syntax error returns early. The split
 * overloads only supply a separator test to one shared template, so a change there affects both
 * string classes. Splitting into lines and counting them are separate loops that must agree on
 * what ends a line.
 */
#include "Components/Base/Utility/ktTextSplit.h"

#include <algorithm>
#include <cctype>

using ktString::CString;
using ktString::IString;

namespace ktUtil {

namespace {

// Bytes above 127 are never blanks: they are handed to isspace as unsigned
// values, which the "C" locale classifies as nothing.
bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Columns in messages and codes are 1-based.
int32_t column(uint32_t index) {
    // A fault at the very first character is therefore reported as 1, not 0.
    return static_cast<int32_t>(index + 1);
}

// Shared body of the four splitters. Text is CString or IString, Unit its
// character type, IsSeparator a predicate on one unit.
template <class Text, class Unit, class IsSeparator>
ktDynArrayOf<Text> splitText(const Text& text, IsSeparator isSeparator, bool skipEmpty,
                             bool keepSeparators) {
    // Traced on "a,,b": "a" is pushed and start moves to 2, where the second comma heads the rest
    // and pushes an empty element, then "b" follows as the remainder. With skipEmpty the result is
    // "a", "b"; with keepSeparators it is "a", ",", ",", "b".
    ktDynArrayOf<Text> result;
    const uint32_t n = text.length();
    uint32_t start = 0; // the rest of the text begins here
    while (start < n) {
        uint32_t sep = start;
        while (sep < n && !isSeparator(text.charAt(sep)))
            ++sep;
        if (sep == n)
            break;
        if (sep > start) {
            result.pushBack(text.substr(start, sep - start));
            // With keepSeparators the separator heads the rest and becomes an
            // element of its own in the next step.
            start = keepSeparators ? sep : sep + 1;
        } else {
            // This test comes first, so with keepSeparators no empty elements arise and skipEmpty
            // has no effect.
            if (keepSeparators)
                result.pushBack(Text(1u, static_cast<Unit>(text.charAt(sep))));
            else if (!skipEmpty)
                result.pushBack(Text());
            start = sep + 1;
        }
    }
    // start equals n for an empty text or after a final separator, which is why "a," gives just
    // "a" while ",a" begins with an empty element.
    if (start < n)
        result.pushBack(text.substr(start));
    return result;
}

} // namespace

Error splitQuotedArguments(const CString& text, CStringArray& arguments) {
    // The array is emptied before the text is read, so text must not be one of its own elements.
    arguments.clear();
    const char* s = text.asChar();
    const uint32_t n = text.length();
    uint32_t p = 0;
    for (;;) {
        while (p < n && isBlank(s[p]))
            ++p;
        if (p == n)
            return Error();

        CString argument;
        bool quoted = false;
        uint32_t quotePos = 0;
        if (s[p] == '"') {
            if (p == n - 1)
                return Error(column(p), "Unmatched double quote");
            quotePos = p;
            quoted = true;
            ++p;
        }
        while (p < n) {
            const char c = s[p];
            if (c == '"') {
                // A quote heading the argument was consumed before this loop, so an unquoted one
                // has at least one character of the argument before it and p - 1 is a valid index.
                if (!quoted) {
                    // Only the first character of an argument may open quotes;
                    // the column is that of the character before the quote.
                    return Error(column(p - 1), "Unexpected character before a double quote: '%c'",
                                 s[p - 1]);
                }
                quoted = false;
                // Only a blank or the end may follow, so the argument ends on the next turn.
                if (p + 1 < n && !isBlank(s[p + 1]))
                    return Error(column(p + 1), "Unexpected character after double quote: '%c'",
                                 s[p + 1]);
                ++p;
                continue;
            }
            if (isBlank(c) && !quoted)
                break;
            argument.append(c);
            ++p;
        }
        if (quoted)
            return Error(column(quotePos), "Unmatched double quote");
        // An argument made of two quotes with nothing between them also arrives here and is kept
        // as an empty text.
        arguments.pushBack(argument);
    }
}

Error splitEscapedArguments(const CString& text, CStringArray& arguments) {
    arguments.clear();
    const char* s = text.asChar();
    const uint32_t n = text.length();
    uint32_t p = 0;
    for (;;) {
        while (p < n && isBlank(s[p]))
            ++p;
        if (p == n)
            return Error();

        CString argument;
        // Unlike in the strict tokenizer, quoting can start and stop several times within one
        // argument: a"b c"d becomes the single argument "ab cd".
        bool quoted = false;
        uint32_t lastOpen = 0;
        while (p < n) {
            const char c = s[p];
            if (isBlank(c) && !quoted)
                break;
            if (c == '"') {
                quoted = !quoted;
                if (quoted)
                    lastOpen = p;
                ++p;
                continue;
            }
            // Escapes work the same inside and outside quotes. The end test must precede the read
            // of the next character, and stepping by 2 keeps an escaped quote from reaching the
            // toggle above.
            if (c == '\\') {
                if (p == n - 1)
                    return Error(column(p), "Single backslash character");
                const char next = s[p + 1];
                if (next != '\\' && next != '"')
                    return Error(column(p + 1), "Illegal escape of character '%c'", next);
                argument.append(next);
                p += 2;
                continue;
            }
            argument.append(c);
            ++p;
        }
        // The column belongs to the quote still open, not to the first one: in "a"b"c, whose third
        // quote is at index 4, it is 5.
        if (quoted)
            return Error(column(lastOpen), "Unmatched double quote");
        arguments.pushBack(argument);
    }
}

CStringArray split(const CString& text, char separator, bool skipEmpty, bool keepSeparators) {
    return splitText<CString, char>(
        text, [separator](char c) { return c == separator; }, skipEmpty, keepSeparators);
}

// The test must not be null when the text has characters. It receives plain char, so where char is
// signed, bytes above 127 arrive as negative values.
CStringArray split(const CString& text, bool (*isSeparator)(char), bool skipEmpty,
                   bool keepSeparators) {
    return splitText<CString, char>(text, isSeparator, skipEmpty, keepSeparators);
}

IStringArray split(const IString& text, char16_t separator, bool skipEmpty, bool keepSeparators) {
    return splitText<IString, char16_t>(
        text, [separator](char16_t c) { return c == separator; }, skipEmpty, keepSeparators);
}

IStringArray split(const IString& text, bool (*isSeparator)(char16_t), bool skipEmpty,
                   bool keepSeparators) {
    return splitText<IString, char16_t>(text, isSeparator, skipEmpty, keepSeparators);
}

CStringArray splitLines(const CString& text) {
    CStringArray lines;
    const char* s = text.asChar();
    const uint32_t n = text.length();
    uint32_t lineStart = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (s[i] == '\n' || s[i] == '\r') {
            lines.pushBack(text.substr(lineStart, i - lineStart));
            lineStart = i + 1;
        }
    }
    // Pushed even when nothing follows the last break, so there is one more element than there are
    // breaks, the same number lineCount gives.
    lines.pushBack(text.substr(lineStart));
    return lines;
}

int lineCount(const CString& text) {
    const char* s = text.asChar();
    int count = 1;
    // These must stay the same two characters that splitLines breaks at.
    for (uint32_t i = 0, n = text.length(); i < n; ++i)
        if (s[i] == '\n' || s[i] == '\r')
            ++count;
    return count;
}

CString join(const CStringArray& parts) {
    CString result;
    // Rebuilds a split text only if it was split with keepSeparators; separators dropped by split
    // are not put back.
    for (const CString& part : parts)
        result.append(part);
    return result;
}

IString join(const IStringArray& parts) {
    IString result;
    for (const IString& part : parts)
        result.append(part);
    return result;
}

IString doubleBackslashes(const IString& text) {
    if (text.find(u'\\') == IString::npos)
        return text;
    IString result;
    // Twice the length is the most the result can need, reached when every unit is a backslash.
    result.reserve(text.length() * 2);
    for (uint32_t i = 0, n = text.length(); i < n; ++i) {
        const char16_t c = text.charAt(i);
        if (c == u'\\')
            result.append(u'\\');
        result.append(c);
    }
    return result;
}

IString escapeBackslashAndBraces(const IString& text) {
    IString result;
    result.reserve(text.length() * 2);
    for (uint32_t i = 0, n = text.length(); i < n; ++i) {
        const char16_t c = text.charAt(i);
        // Looks only at units of the source, so added backslashes are not escaped again: \{
        // becomes \\\{.
        if (c == u'\\' || c == u'{' || c == u'}')
            result.append(u'\\');
        result.append(c);
    }
    return result;
}

CStringArray sortedUnique(const CStringArray& texts) {
    if (texts.empty())
        return texts;
    // Sorting a copy leaves the caller's order alone and brings equal texts together, so comparing
    // with the last kept element is enough: b, a, b sorts to a, b, b and gives a, b.
    CStringArray sorted(texts);
    std::sort(sorted.begin(), sorted.end());
    CStringArray result;
    for (const CString& text : sorted)
        if (result.empty() || !(result.back() == text))
            result.pushBack(text);
    return result;
}

} // namespace ktUtil
