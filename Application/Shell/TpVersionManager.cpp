/*
 * Supplies the program's fixed identity texts and the banner, date and folder texts composed from
 * them. It also keeps the process-wide pointer to the published manager, which the platform class
 * sets through publish.
 */
#include "Application/Shell/TpVersionManager.h"

#include "Application/Shell/Win32/TpWinVersionManager.h"

using ktString::IString;

namespace {

TpVersionManager* gPublishedVersions = nullptr;

} // namespace

// Only the published manager clears the pointer, so destroying another one leaves the published
// one reachable.
TpVersionManager::~TpVersionManager() {
    if (gPublishedVersions == this)
        gPublishedVersions = nullptr;
}

// Making the platform's instance publishes it as a side effect, so the pointer is read again
// afterwards.
TpVersionManager* TpVersionManager::instance() {
    if (!gPublishedVersions)
        TpWinVersionManager::instance();
    return gPublishedVersions;
}

void TpVersionManager::publish(TpVersionManager* manager) {
    gPublishedVersions = manager;
}

IString TpVersionManager::maker() const {
    return IString(u"Verniq");
}

IString TpVersionManager::productName() const {
    return IString(u"Quillmere Nuvex Edition");
}

IString TpVersionManager::majorVersion() const {
    return IString(u"2.0");
}

IString TpVersionManager::version() const {
    return IString(u"2.0.2");
}

IString TpVersionManager::fullVersion() const {
    return IString(u"2.0.2.495");
}

IString TpVersionManager::buildNumber() const {
    return IString(u"431100");
}

IString TpVersionManager::buildStamp() const {
    return IString(u"201403120732");
}

IString TpVersionManager::buildDateText() const {
    // Year, month, day, hour and minute of the stamp, separated by spaces.
    const IString stamp = buildStamp();
    IString text = stamp.substr(0, 4);
    // Starts after the four year digits and takes pairs at 4, 6, 8 and 10 of the 12-digit stamp; a
    // single leftover digit would be dropped.
    for (uint32_t at = 4; at + 2 <= stamp.length(); at += 2) {
        text.append(u' ');
        text.append(stamp.substr(at, 2));
    }
    return text;
}

int32_t TpVersionManager::releaseYear() const {
    return 2014;
}

IString TpVersionManager::versionBanner() const {
    // The locals keep the texts alive while format reads their raw pointers.
    const IString product = productName();
    const IString full = fullVersion();
    const IString date = buildDateText();
    const IString build = buildNumber();
    IString banner;
    banner.format(u"\n%S %S %S (Build %S)\n", product.asWChar(), full.asWChar(), date.asWChar(),
                  build.asWChar());
    return banner;
}

// The update monitor's state file lies in this folder, so changing the maker, product or major
// version makes it look elsewhere and start from defaults.
IString TpVersionManager::dataFolderRelative() const {
    IString relative = maker();
    relative.append(u'\\');
    relative.append(productName());
    relative.append(u'\\');
    relative.append(majorVersion());
    return relative;
}

// Written out in full, so it does not follow changes to the other texts.
IString TpVersionManager::registryKey() const {
    return IString(u"SOFTWARE\\Verniq\\Quillmere Atlas\\2.0");
}
