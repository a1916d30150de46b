/*
 * Converts an update entry to and from a flat array of 15 texts. Both directions use the same
 * fixed offsets, so a change to the order in one must be made in the other.
 */
#include "Application/Shell/TpUpdateEntry.h"

using ktString::IString;

namespace {

void assignPlatform(TpUpdatePlatformInfo& info, const IString* texts) {
    info.value = texts[0];
    info.display = texts[1];
    info.comments = texts[2];
    info.downloadPageURL = texts[3];
    info.packageURL = texts[4];
}

void platformTexts(const TpUpdatePlatformInfo& info, IString* out) {
    out[0] = info.value;
    out[1] = info.display;
    out[2] = info.comments;
    out[3] = info.downloadPageURL;
    out[4] = info.packageURL;
}

} // namespace

// Product is at 0, the Windows block at 1 to 5, the Mac block at 6 to 10 and the product's own
// texts at 11 to 14.
void TpUpdateEntry::assign(const IString (&t)[kTextCount]) {
    product = t[0];
    assignPlatform(windows, t + 1);
    assignPlatform(mac, t + 6);
    value = t[11];
    display = t[12];
    comments = t[13];
    downloadPageURL = t[14];
}

void TpUpdateEntry::texts(IString (&out)[kTextCount]) const {
    out[0] = product;
    platformTexts(windows, out + 1);
    platformTexts(mac, out + 6);
    out[11] = value;
    out[12] = display;
    out[13] = comments;
    out[14] = downloadPageURL;
}
