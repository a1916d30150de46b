#pragma once

#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktUtilError.h"

/// Text utilities of the framework: two tokenizers that split a command-like
/// line into arguments honouring double quotes, the general splitter at a
/// separator, line splitting and counting, joining, two escaping operations
/// and a sort-and-deduplicate operation.
///
/// Blanks, for both tokenizers, are the characters of the C library's
/// isspace in the "C" locale (space, tab, line feed, vertical tab, form feed,
/// carriage return); bytes above 127 are never blanks.
///
/// Threads: any; the functions keep no state.
namespace ktUtil {

using CStringArray = ktCStringArray;
using IStringArray = ktIStringArray;

/// Strict tokenizer: a double quote may only open an argument (as its first
/// character) and close it (as its last); there are no escapes. The array is
/// cleared, then filled. On a syntax error the code of the result is the
/// 1-based column of the offending character and the array keeps the
/// arguments completed before it:
/// - "Unexpected character before a double quote: '%c'" at the character
///   before a quote that does not open an argument;
/// - "Unexpected character after double quote: '%c'" at a non-blank that
///   follows a closing quote;
/// - "Unmatched double quote" at the opening quote of an argument that is
///   never closed.
Error splitQuotedArguments(const ktString::CString& text, CStringArray& arguments);

/// Escaping tokenizer: double quotes anywhere toggle quoting and are not
/// kept; a backslash takes the next character literally, which must be a
/// backslash or a double quote. Errors, with their 1-based columns:
/// - "Single backslash character" at a backslash that ends the text;
/// - "Illegal escape of character '%c'" at the escaped character;
/// - "Unmatched double quote" at the last opening quote.
Error splitEscapedArguments(const ktString::CString& text, CStringArray& arguments);

/// Splits at every separator. A separator at position 0 of the rest gives an
/// empty element (dropped with skipEmpty); a separator at the very end gives
/// no trailing empty element. With keepSeparators every separator becomes a
/// one-character element of its own.
CStringArray split(const ktString::CString& text, char separator, bool skipEmpty = false,
                   bool keepSeparators = false);
/// The same, at every character for which the test holds.
CStringArray split(const ktString::CString& text, bool (*isSeparator)(char), bool skipEmpty = false,
                   bool keepSeparators = false);
IStringArray split(const ktString::IString& text, char16_t separator, bool skipEmpty = false,
                   bool keepSeparators = false);
IStringArray split(const ktString::IString& text, bool (*isSeparator)(char16_t),
                   bool skipEmpty = false, bool keepSeparators = false);

/// Every line feed and every carriage return ends a line on its own (so a
/// carriage return and line feed pair yields an empty line between them). An
/// empty text gives one empty line; a text ending in a break ends with an
/// empty line.
CStringArray splitLines(const ktString::CString& text);

/// 1 for an empty text, else 1 + the number of line feeds and carriage
/// returns.
int lineCount(const ktString::CString& text);

/// The elements concatenated in order, with nothing between them.
ktString::CString join(const CStringArray& parts);
ktString::IString join(const IStringArray& parts);

/// Every backslash doubled (the text is returned unchanged when it holds
/// none).
ktString::IString doubleBackslashes(const ktString::IString& text);

/// A backslash put before every backslash, "{" and "}".
ktString::IString escapeBackslashAndBraces(const ktString::IString& text);

/// A copy sorted ascending by byte order with each run of equal neighbours
/// reduced to its first element.
CStringArray sortedUnique(const CStringArray& texts);

} // namespace ktUtil
