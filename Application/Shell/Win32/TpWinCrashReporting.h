#pragma once

#include "Components/Base/Utility/ktString.h"

class TpWinCERInfo;

/// The application's side of crash reporting: where start-up installs the
/// crash-report client, where exit shuts it down, and the after-crash
/// function that offers to save the open work.
///
/// Order: `installCrashReporting` runs right after the command line is read
/// and the console writer is set up, before common controls, OLE and GDI+
/// are initialised and before any window exists; `shutdownCrashReporting`
/// is the very last step of exit, after OLE is uninitialised and the console
/// writer is removed.
/// Threads: the UI thread; `crashCallback` in the faulting thread.

/// What the after-crash function needs of the running application,
/// supplied by the shell once its objects exist.
class TpCrashRescue {
public:
    virtual ~TpCrashRescue();
    /// A recorded action sequence is being played back.
    virtual bool isPlayingRecording() = 0;
    /// The window controller holds a document.
    virtual bool hasDocument() = 0;
    /// The product name of the version manager.
    virtual ktString::IString productName() = 0;
    /// The text in the interface language.
    virtual ktString::IString localizedString(const ktString::IString& text) = 0;
    /// An information message with an OK button.
    virtual void showInformation(const ktString::IString& message) = 0;
    /// Commits what the tools hold uncommitted.
    virtual void commitPendingEdits() = 0;
    /// Saves the document under a new name (the save dialog).
    virtual void saveDocumentAs() = 0;
};

/// Sets the application's rescue (null: none); not owned.
void setCrashRescue(TpCrashRescue* rescue);

/// The after-crash function: unless a recording is playing or no document
/// is open, tells the user "Verniq <product> has experienced a problem and
/// must close.\nPlease save your work.", commits pending edits and offers
/// to save the document under a new name.
void crashCallback();

/// Installs the process-wide crash-report client with the configuration
/// (made with `new`, never deleted) and `crashCallback`.
void installCrashReporting(TpWinCERInfo* info);
/// Shuts the process-wide client down.
void shutdownCrashReporting();
