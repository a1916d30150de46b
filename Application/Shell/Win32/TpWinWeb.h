#pragma once

#include "Application/Shell/TpWeb.h"

/// The web links of this platform: the one instance reads "webLinks.xml"
/// from the program folder when it is made and lives until exit.
/// Threads: UI thread.
class TpWinWeb : public TpWeb {
public:
    static TpWinWeb* instance();
    ~TpWinWeb() override;

private:
    TpWinWeb();
};
