#pragma once

#include "Components/Base/OS/ktDateTime.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/Base/Values/ktPersistentData.h"

#include <cstdint>

/// The simpler update checker: a short text document of name=value lines
/// at the web link "update" gives the newest revision number ("REVISION")
/// and its page ("URL"). The monitor remembers the newest revision it has
/// seen and its page in its own state file, "updateCheck.xml" in the
/// per-user data folder (the preferences file format):
///
/// | key | type | default |
/// |---|---|---|
/// | "Latest Revision" | unsigned | 0 |
/// | "Latest URL" | string | "" |
/// | "Latest Revision Opened" | unsigned | 0 (opened or skipped by the user) |
/// | "Next Automatic Check Date" | date and time | when the monitor was made |
///
/// and tells the user through four small dialogs whether a new update is
/// available, opening the page in the browser on request. A revision is new
/// (read and stored), then opened or skipped, or forgotten after "Later"
/// until a check reads it again; a document whose REVISION reads as 0
/// clears what is remembered.
///
/// Ownership: the platform's instance (`TpWinUpdateMonitor::instance`)
/// lives until exit. Threads: UI thread; the lock is taken around every
/// change of the state and each dialog step.
class TpUpdateMonitor {
public:
    /// The document's lines: a line (ended by CR or LF) is split at every
    /// "=" with empty pieces dropped; the name (first piece, trimmed, in
    /// upper case) must be non-empty and not begin with "#", the value (the
    /// other pieces joined with "=", trimmed) non-empty. A later name
    /// replaces an earlier one. The bytes are read as UTF-8.
    static ktIStringTreeMap<ktString::IString> parseDocument(const ktString::CString& bytes);
    /// The number a REVISION value begins with (leading blanks skipped);
    /// 0 without digits; beyond 32 bits the largest 32-bit number.
    static uint32_t revisionOf(const ktString::IString& value);

    virtual ~TpUpdateMonitor();
    TpUpdateMonitor(const TpUpdateMonitor&) = delete;
    TpUpdateMonitor& operator=(const TpUpdateMonitor&) = delete;

    /// Reads the document and tells the user what it found; false only
    /// when the document could not be read.
    bool checkNow();
    /// A page is stored and its revision was neither opened nor skipped.
    bool hasPendingUpdate();
    /// The stored revision counts as opened.
    void markOpened();
    /// Shows the stored page and marks it opened; false when none is stored.
    virtual bool openLatest();
    /// Forgets the pending revision: a later check offers it again.
    virtual void skipPending();
    /// Clears all three remembered values.
    void resetState();

    uint32_t latestRevision() const { return *latestRevision_; }
    const ktString::IString& latestURL() const { return *latestURL_; }
    uint32_t latestRevisionOpened() const { return *latestRevisionOpened_; }
    const ktDateTime& nextAutomaticCheckDate() const { return *nextCheckDate_; }
    /// The address read on the last check.
    const ktString::IString& documentAddress() const { return address_; }

protected:
    /// Reads the state file (missing keys take their defaults).
    TpUpdateMonitor();

    virtual void lock() = 0;
    virtual void unlock() = 0;
    /// The four dialogs.
    virtual void reportNoConnection() = 0;
    virtual void reportNoUpdate() = 0;
    /// True for "Take Me There".
    virtual bool askToOpenNewUpdate() = 0;
    /// True for "Show Most Recent Update".
    virtual bool askToOpenMostRecentUpdate() = 0;

    /// The address of the web link "update".
    virtual ktString::IString updateAddress() = 0;
    /// Opens a page in the browser.
    virtual bool openPage(const ktString::IString& url);
    /// Writes the whole state file.
    void save();

private:
    ktPersistentDataMap state_;
    uint32_t* latestRevision_;
    ktString::IString* latestURL_;
    uint32_t* latestRevisionOpened_;
    ktDateTime* nextCheckDate_;
    ktString::IString address_;
};
