#pragma once

#include "Application/Actions/TpFileCommandTarget.h"

#include "Components/Base/Utility/ktString.h"

#include <cstdint>
#include <memory>
#include <vector>

class ilImage;
class TpSketchDocument;
class TpSketchViewController;

/// The main window's controller: it holds the open document and the canvas
/// view controller and runs the document commands that the file actions
/// hand it. Each command takes its action as the record of the user's
/// answers: outside playback the answers (save the old document or not,
/// the file chosen, the canvas made) are written into the action; during
/// playback they are read from it and nothing is asked.
///
/// The platform class builds the windows (`buildWindows`) and answers the
/// questions (save question, file choosers).
///
/// Ownership: the application object owns it; it owns the view controller
/// and deletes the open document when it goes.
/// Threads: UI thread.
class TpSketchWindowController : public TpFileCommandTarget {
public:
    /// Where and how large the main window is.
    struct Placement {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 1680;
        int32_t height = 1050;
    };

    TpSketchWindowController();
    virtual ~TpSketchWindowController();
    TpSketchWindowController(const TpSketchWindowController&) = delete;
    TpSketchWindowController& operator=(const TpSketchWindowController&) = delete;

    /// The main window's controller, or null while none exists.
    static TpSketchWindowController* current();

    /// Builds the main window and the canvas view; false on failure.
    virtual bool buildWindows(const Placement& placement) = 0;

    TpSketchViewController* viewController() const { return view_.get(); }
    /// The open document, or null.
    TpSketchDocument* document() const;

    bool saveAs(TpSaveFileAsAction* action) override;
    bool save(TpSaveFileAction* action) override;
    bool newDocument(TpFileNewAction* action) override;
    bool openNextFile(TpFileNextAction* action) override;
    bool openPreviousFile(TpFilePrevAction* action) override;
    bool openFile(TpOpenFileAction* action) override;

    /// True at once without a document or without unsaved changes;
    /// otherwise the answer is the action's during playback, "do not save"
    /// when the controller is set not to ask, else the user's (written into
    /// the action). "Cancel" gives false; "save" saves through `saveAs`
    /// first (with the document's own file when it has one that can be
    /// written), and outside playback a failed save gives false.
    bool askToSaveChanges(TpFileNewAction* action);
    void setAskToSaveChanges(bool ask) { askToSave_ = ask; }

    /// Opens the file as the open document (the command line's file).
    bool openFile(const ktString::IString& path);
    /// Makes a new unnamed document of one layer holding the picture sent
    /// by the snapshot companion (flagged as a snapshot), after the save
    /// question; false when cancelled or the picture cannot be taken.
    bool openSnapshot(ilImage* picture);

    /// The files opened or saved most recently, newest first (at most 10).
    const std::vector<ktString::IString>& recentFiles() const { return recent_; }
    void addRecentFile(const ktString::IString& path);

    // Recording and playback of the user's actions.
    void startRecording();
    /// Stops a playback, or else ends the current tool's work and stops
    /// recording; either way the loop of `playRecording` ends.
    void stopRecording();
    /// Plays the recording loop-count times at the playback speed, leaving
    /// early after a stop.
    void playRecording();
    /// Writes the recording to the path (chosen by the user when empty);
    /// a failure is shown with the path.
    bool saveRecording(const ktString::IString& path);
    /// Reads a recording from the path (chosen by the user when empty); a
    /// failure is shown with the path.
    bool loadRecording(const ktString::IString& path);
    /// The playback settings, 1 and 1.0 at start, kept while the program
    /// runs (those the loop-parameters dialog edits).
    static int32_t& playbackLoopCount();
    static float& playbackSpeed();

    /// Switches the main window to or from full screen; false without a
    /// main window.
    virtual bool setFullScreen(bool on);
    bool isFullScreen() const { return fullScreen_; }
    /// Stores the zoom shown in the title and refreshes the title.
    void setZoom(float zoom);
    /// The zoom the title shows: the scale of the view's transform while
    /// the view shows a stack (whatever changed it: a fit, actual size, a
    /// zoom drag, an open), else the one stored.
    float zoom() const;
    /// The view's transform changed: the title follows. The platform class
    /// shows it.
    virtual void viewChanged();
    /// Asks the main window to refresh itself (menus, title, canvas).
    virtual void refreshMainWindow();
    /// The warning of formats made for a device: true for OK.
    virtual bool confirmDeviceFormat(int32_t maxLayers);
    /// Starts "TamroSketchSnap.exe" from the program folder when it exists;
    /// false otherwise.
    static bool startLegacySnapshotProgram();

protected:
    /// The save question: 1 save, 0 do not save, -1 cancel.
    virtual int32_t askSaveQuestion(const TpSketchDocument& document);
    /// The file chooser of saving (true with the path) and of opening;
    /// here (no window) always cancelled.
    virtual bool chooseSaveFile(ktString::IString& path);
    virtual bool chooseOpenFile(ktString::IString& path, bool& readOnly);
    /// Tells the user that a file could not be saved, resp. opened (with
    /// the reader's reason when it gave one).
    virtual void tellSaveFailed(const ktString::IString& path);
    virtual void tellOpenFailed(const ktString::IString& path,
                                const ktString::CString& reason = ktString::CString());
    /// Asks whether the layers may be merged for a format that keeps one;
    /// true to go on.
    virtual bool askToFlatten(const ktString::IString& path);
    /// The options of the file's format (the JPEG quality) asked before it
    /// is written; false abandons the save. Here (no window) always true.
    virtual bool askSaveOptions(const ktString::IString& path);
    /// The file chooser of the recordings (XML files).
    virtual bool chooseRecordingFile(bool save, ktString::IString& path);
    /// The main window's title and menus after the document or zoom
    /// changed; the platform class shows them.
    virtual void documentChanged();

    /// Makes the view controller; the platform class does so while it
    /// builds its windows.
    void setViewController(std::unique_ptr<TpSketchViewController> view);

private:
    /// Replaces the open document by the file (a template keeps no file
    /// name; a read-only one saves under another name); false (document
    /// kept, the user told unless quiet or playing) when it cannot be read.
    bool openDocument(const ktString::IString& path, bool readOnly, bool asTemplate, bool quiet,
                      bool penInk);
    /// Moves by one readable picture in the open document's folder, in the
    /// order of the file names; files that cannot be read are passed over.
    bool openNeighbour(TpFileNewAction* action, int step);
    /// The program's layer lists start again from the current stack.
    static void tellDocumentReplaced();

    /// The open document's layers kept by the file's format, or a question
    /// answered yes (recorded in the action).
    bool mayFlatten(TpSaveFileAsAction* action, const ktString::IString& path);

    std::unique_ptr<TpSketchViewController> view_;
    bool askToSave_ = true;
    std::vector<ktString::IString> recent_;
    bool stopRequested_ = false;
    bool fullScreen_ = false;
    float zoom_ = 1.0f;
};
