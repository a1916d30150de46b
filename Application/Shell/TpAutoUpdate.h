#pragma once

#include "Application/Shell/TpUpdateEntry.h"
#include "Components/Base/OS/ktDateTime.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>
#include <mutex>
#include <vector>

/// The update check of the Help menu: a check thread reads the update
/// document while a modal progress dialog waits for it, then the user is
/// told the check failed, that the program is up to date, or is asked
/// whether to open the download page of a newer release.
///
/// Preferences (saved with the others): "AutoUpdateNotified" (false),
/// "AutoUpdateLastCheckDay" (1 January 2012, 00:00:00),
/// "AutoUpdateNewerVersion", "AutoUpdateNewerVersionDisplay" and
/// "AutoUpdateDownloadPageURL" (""). The check thread records its result in
/// them while the UI thread may be handling messages, so every read and
/// write of the five takes the preferences lock (the application's, once it
/// hands it over; the object's own until then).
///
/// The program's own version is "2.0.2.495". Versions are dot-separated
/// decimal numbers; a.b.c is newer than another when the first differing
/// component is larger, and a longer version is newer only when a component
/// beyond the other's end is above 0 (2.0.2.495.1 is newer than 2.0.2.495,
/// 2.0.2.495.0 is not).
///
/// Ownership: the one instance is the platform's (`TpWinAutoUpdate::instance`),
/// kept until the process ends; it owns the check thread, at most one at a
/// time. Threads: UI thread, except `checkSucceeded` and `recordCheckResult`,
/// which the check thread calls.
class TpAutoUpdate {
public:
    /// What the update check needs of its thread (the online subsystem's
    /// update-check thread implements it).
    class CheckThread {
    public:
        /// States: the document was read; a stop was asked for; the check
        /// timed out; still checking.
        enum State : int { Fetched = 0, StopRequested = 1, TimedOut = 2, Checking = 3 };

        virtual ~CheckThread();
        /// Starts the thread; false when it could not be started.
        virtual bool start() = 0;
        /// Waits for the thread to end.
        virtual void wait() = 0;
        /// Whether a failed read is tried again; answers the previous value.
        virtual bool setRetry(bool retry) = 0;
        /// Asks for a stop unless the outcome is known already.
        virtual void requestStop() = 0;
        virtual void setState(int state) = 0;
        virtual int state() const = 0;
        bool isFetched() const { return state() == Fetched; }
        bool isStopRequested() const { return state() == StopRequested; }
        bool isTimedOut() const { return state() == TimedOut; }
        /// True once the thread has a definite outcome.
        virtual bool isFinished() const = 0;
        /// Whether the document read lists this program.
        virtual bool hasProductEntry() const = 0;
        /// The Windows block of the product (any letter case), or null.
        virtual const TpUpdatePlatformInfo* findEntry(const ktString::IString& product) const = 0;
        /// Takes one product of the document (15 texts, `TpUpdateEntry`).
        virtual void addEntry(const ktString::IString (&texts)[TpUpdateEntry::kTextCount]) = 0;
    };

    /// Makes an (unstarted) check thread for the owner.
    using CheckThreadFactory = CheckThread* (*)(TpAutoUpdate* owner);
    /// The online subsystem installs its thread at start-up.
    static void setCheckThreadFactory(CheckThreadFactory factory);
    /// The lock that guards the preferences file; null: the object's own.
    static void setPreferencesLock(std::mutex* lock);
    /// The update check once it was made (the platform's instance), else
    /// null.
    static TpAutoUpdate* existing();

    /// How long a check may take, in milliseconds (10 s unless set): every
    /// request of a check is limited to what is left of it, and a check
    /// that retries gives up then and counts as timed out, so a server that
    /// never answers is reported soon. Values below 1 are taken as 1.
    static void setCheckTimeLimitMs(int32_t milliseconds);
    static int32_t checkTimeLimitMs();
    static constexpr int32_t kDefaultCheckTimeLimitMs = 10000;

    static constexpr char16_t kProductName[] = u"QuillmereNuvexEdition";
    static constexpr char16_t kBuildVersion[] = u"2.0.2.495";

    /// Stops and waits for a running check before the thread goes.
    virtual ~TpAutoUpdate();
    TpAutoUpdate(const TpAutoUpdate&) = delete;
    TpAutoUpdate& operator=(const TpAutoUpdate&) = delete;

    /// Stops any check, then starts a new thread with the retry flag.
    virtual void startCheck();
    /// Shows the stored download page through the browser.
    virtual void openDownloadPage();
    /// Called on the check thread after a document was read and parsed.
    virtual void checkSucceeded() = 0;
    /// On the check thread, when the document was read: the day of the
    /// check, and the product's release when nobody was told of the stored
    /// one or it is newer than the stored one.
    virtual void recordCheckResult();

    /// Asks the running check to stop, waits for it and deletes it.
    void stopChecks();
    /// "Check For Updates": retries from now on, runs the progress dialog,
    /// then tells the outcome.
    void runManualCheck();
    /// When the last check found a release newer than this build, asks
    /// whether to download it.
    void notifyIfNewer();
    /// Asks whether to open the download page of the release shown as
    /// `display`; the user has been told afterwards.
    void promptForDownload(const ktString::IString& display);

    static bool isNewerThanBuild(const ktString::IString& version);
    /// The dot-separated decimal components of the text (empty components
    /// skipped); false when a component holds anything but digits or no
    /// component is left.
    static bool parseVersion(const ktString::IString& text, std::vector<int32_t>& out);
    /// Whether a is newer than b.
    static bool versionGreater(const std::vector<int32_t>& a, const std::vector<int32_t>& b);

    CheckThread* checkThread() const { return thread_; }
    bool retries() const { return retry_; }

    /// Copies of the five preferences, taken under the lock.
    struct Record {
        bool notified = false;
        ktDateTime lastCheckDay;
        ktString::IString newerVersion;
        ktString::IString newerVersionDisplay;
        ktString::IString downloadPageURL;
    };
    Record record() const;

protected:
    /// Registers the five preferences.
    TpAutoUpdate();

    /// Runs the progress dialog over the main window until the check ends.
    virtual void runProgressDialog() = 0;
    /// Runs the download prompt with the message over the main window.
    virtual void runDownloadPrompt(const ktString::IString& message) = 0;
    /// An information box with an OK button (localised texts).
    virtual void showInformation(const ktString::IString& message, const ktString::IString& detail);

    std::mutex& preferencesLock() const;

private:
    CheckThread* thread_ = nullptr;
    bool retry_ = false;
    bool* notified_;
    ktDateTime* lastCheckDay_;
    ktString::IString* newerVersion_;
    ktString::IString* newerVersionDisplay_;
    ktString::IString* downloadPageURL_;
};
