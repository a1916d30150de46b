#pragma once

#include <clocale>
#include <locale.h>

namespace ktXML {

/// Switches the calling thread to the "C" locale for as long as it lives,
/// so that numbers are written and read with a full stop whatever locale
/// the user chose. Only this thread is affected (no setlocale).
class CLocaleScope {
public:
    CLocaleScope() : previous_(cLocale() ? uselocale(cLocale()) : nullptr) {}
    ~CLocaleScope() {
        if (previous_)
            uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t cLocale() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return c;
    }

    locale_t previous_;
};

} // namespace ktXML
