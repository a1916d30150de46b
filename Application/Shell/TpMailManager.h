#pragma once

#include "Components/Base/Utility/ktString.h"

/// Sends the open sketch as an e-mail attachment. The sketch is saved into
/// a private folder of this run (made on the first attachment, kept and
/// reused until the application's shutdown removes it) under the
/// document's name, or "Sketch" ("Snapshot" for a picture of the snapshot
/// program) when it has none, with the extension of the chosen format
/// ("tif" unless the mail options dialog chose another); the platform's
/// class hands the file to the mail program.
///
/// Failures are told to the user: "Unable to send the current sketch.",
/// with the reason and the line about the online help.
///
/// Ownership: the one instance is the platform's
/// (`TpWinMailManager::instance`), published as the process-wide mail
/// manager. Threads: UI thread.
class TpMailManager {
public:
    /// The published manager, or null.
    static TpMailManager* instance();

    virtual ~TpMailManager();
    TpMailManager(const TpMailManager&) = delete;
    TpMailManager& operator=(const TpMailManager&) = delete;

    /// A document is open and the main window controller exists.
    virtual bool canSend();
    /// Asks for the format, saves the sketch and sends it; false when
    /// cancelled or anything failed (the failure was shown).
    virtual bool sendCurrentSketch();
    /// Hands the file to the mail program; false (shown) on failure.
    virtual bool sendFile(const ktString::IString& path) = 0;

    /// Saves a copy of the open document into the attachment folder as
    /// <name>.<extension>, replacing a file of that name; the saved path in
    /// `path`. False without a document, when the folder cannot be made or
    /// the save fails.
    bool saveToTemporaryFile(const ktString::IString& extension, ktString::IString& path);
    /// Removes the attachment folder with its files (errors ignored).
    void removeTemporaryFolder();
    /// The attachment folder, "" before the first attachment.
    const ktString::IString& temporaryFolder() const { return temporaryFolder_; }

protected:
    TpMailManager();
    static void publish(TpMailManager* manager);
    /// "Unable to send the current sketch." with the detail (when any) and
    /// the online-help line, as a warning.
    void reportSendError(const ktString::IString& detail);

private:
    ktString::IString temporaryFolder_;
};
