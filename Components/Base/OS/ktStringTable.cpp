/*
 * Parses a strings text in one forward pass through a state machine that goes from key to equals
 * sign to value to semicolon. Key and value gather in two local strings and reach the table only
 * at the semicolon. A unit that does not fit the current state empties the table and answers -1,
 * so the caller gets either the whole table or nothing.
 */
#include "Components/Base/OS/ktStringTable.h"

namespace {

// White space as the C library's wide classification sees it; the common
// ASCII cases are answered without a locale call.
bool isWhite(char16_t c) {
    if (c < 0x80)
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    return ktString::isSpaceW(c);
}

// The caller must go by `keep`, not by the returned 0, to know that nothing is to be appended.
char16_t unescaped(char16_t c, bool* keep) {
    *keep = true;
    switch (c) {
    case u'"':
    case u'\\':
        return c;
    case u'n':
        return u'\n';
    case u'r':
        return u'\r';
    case u't':
        return u'\t';
    default:
        *keep = false;
        return 0;
    }
}

enum State {
    BetweenEntries = 0,
    AfterSlash = 1,
    InComment = 2,
    InCommentAfterStar = 3,
    InKey = 4,
    EscapeInKey = 5,
    AfterKey = 6,
    AfterEquals = 7,
    InValue = 8,
    EscapeInValue = 9,
    AfterValue = 10,
};

} // namespace

int parseStringsTable(const ktString::IString& text, ktStringTable& table) {
    table.clear();
    ktString::IString key;
    ktString::IString value;
    const char16_t* s = text.asWChar();
    State state = BetweenEntries;
    bool keep;
    for (const char16_t* p = s; *p; ++p) {
        char16_t c = *p;
        switch (state) {
        case BetweenEntries:
            if (c == u'"') {
                state = InKey;
            } else if (c == u'/') {
                state = AfterSlash;
            } else if (!isWhite(c)) {
                table.clear();
                return -1;
            }
            break;
        case AfterSlash:
            if (c != u'*') {
                table.clear();
                return -1;
            }
            state = InComment;
            break;
        case InComment:
            if (c == u'*')
                state = InCommentAfterStar;
            break;
        case InCommentAfterStar:
            if (c == u'/')
                state = BetweenEntries;
            break;
        case InKey:
        case InValue: {
            // Key and value share this code; the state picks the string that grows and the state
            // that follows.
            ktString::IString& target = state == InKey ? key : value;
            if (c == u'"') {
                state = state == InKey ? AfterKey : AfterValue;
            } else if (c == u'\\') {
                state = state == InKey ? EscapeInKey : EscapeInValue;
            } else {
                // A run of plain units is appended in one step.
                const char16_t* run = p;
                // Stops on the last plain unit, so the outer loop's step lands on the quote or
                // backslash. With ab" the run starts at a, ends at b and has length 2. Testing
                // p[1] for NUL keeps the outer loop from stepping past the terminator.
                while (p[1] && p[1] != u'"' && p[1] != u'\\')
                    ++p;
                target.append(ktString::IString(run, static_cast<uint32_t>(p - run + 1)));
            }
            break;
        }
        case EscapeInKey:
        case EscapeInValue: {
            char16_t u = unescaped(c, &keep);
            if (keep)
                (state == EscapeInKey ? key : value).append(u);
            state = state == EscapeInKey ? InKey : InValue;
            break;
        }
        case AfterKey:
            if (c == u'=') {
                state = AfterEquals;
            } else if (!isWhite(c)) {
                table.clear();
                return -1;
            }
            break;
        case AfterEquals:
            if (c == u'"') {
                state = InValue;
            } else if (!isWhite(c)) {
                table.clear();
                return -1;
            }
            break;
        case AfterValue:
            if (c == u';') {
                table[key] = value;
                // Both strings only ever grow by appending, so they must be empty before the next
                // entry begins.
                key = ktString::IString();
                value = ktString::IString();
                state = BetweenEntries;
            } else if (!isWhite(c)) {
                table.clear();
                return -1;
            }
            break;
        }
    }
    // A text that ends inside an entry or comment, for instance without the last semicolon, also
    // loses the entries already stored.
    if (state != BetweenEntries) {
        table.clear();
        return -1;
    }
    // Counts distinct keys: two entries with the same key answer 1.
    return table.size();
}
