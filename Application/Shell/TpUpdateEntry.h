#pragma once

#include "Components/Base/Utility/ktString.h"

/// What the update document says about one product on one platform: the
/// release's version number ("value"), the text shown to the user, comments,
/// the download page and the package.
struct TpUpdatePlatformInfo {
    ktString::IString value;
    ktString::IString display;
    ktString::IString comments;
    ktString::IString downloadPageURL;
    ktString::IString packageURL;
};

/// One product of the update document: its name, the Windows block (the
/// one this program uses), the other platform's block, and the product's
/// own value, display, comments and download page. It is handed over and
/// assigned as 15 texts in exactly this order.
struct TpUpdateEntry {
    static constexpr int kTextCount = 15;

    ktString::IString product;
    TpUpdatePlatformInfo windows;
    TpUpdatePlatformInfo mac;
    ktString::IString value;
    ktString::IString display;
    ktString::IString comments;
    ktString::IString downloadPageURL;

    /// Takes the 15 texts: product; the five Windows texts; the five Mac
    /// texts; value, display, comments, download page.
    void assign(const ktString::IString (&texts)[kTextCount]);
    /// The 15 texts in the same order.
    void texts(ktString::IString (&out)[kTextCount]) const;
};
