/*
 * Builds a copy of the thread's locale with one category replaced by "C", and puts the old locale
 * back on destruction. If the category is unknown or a locale cannot be made, scopeLocale_ stays
 * null and nothing is switched.
 */
#include "Components/Base/OS/ktCLocaleScope.h"

#include <locale.h>

namespace {

int maskOf(int category) {
    switch (category) {
    case LC_CTYPE:
        return LC_CTYPE_MASK;
    case LC_NUMERIC:
        return LC_NUMERIC_MASK;
    case LC_TIME:
        return LC_TIME_MASK;
    case LC_COLLATE:
        return LC_COLLATE_MASK;
    case LC_MONETARY:
        return LC_MONETARY_MASK;
    case LC_MESSAGES:
        return LC_MESSAGES_MASK;
    case LC_ALL:
        return LC_ALL_MASK;
    default:
        return 0;
    }
}

} // namespace

ktCLocaleScope::ktCLocaleScope(int category) : category_(category) {
    int mask = maskOf(category);
    if (mask == 0)
        return;
    // A null argument only asks for the current locale; newlocale may alter its base, so it gets a
    // copy.
    locale_t base = duplocale(uselocale(static_cast<locale_t>(nullptr)));
    if (!base)
        return;
    locale_t scoped = newlocale(mask, "C", base);
    if (!scoped) {
        // After success the base belongs to the new locale; after failure it is still ours to
        // free.
        freelocale(base);
        return;
    }
    scopeLocale_ = scoped;
    savedLocale_ = uselocale(scoped);
}

ktCLocaleScope::~ktCLocaleScope() {
    if (!scopeLocale_)
        return;
    // The old locale goes back first, since a locale in use must not be freed.
    uselocale(static_cast<locale_t>(savedLocale_));
    freelocale(static_cast<locale_t>(scopeLocale_));
}
