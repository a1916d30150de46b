#pragma once

class TpSaveFileAsAction;
class TpSaveFileAction;
class TpFileNewAction;
class TpFileNextAction;
class TpFilePrevAction;
class TpOpenFileAction;

/// What the file and document actions ask of the main window controller.
/// Each command takes the action that asked for it and uses it as the
/// record of every answer given on the way (save the old document or not,
/// which file, which canvas size): outside playback the controller writes
/// the answers into the action, during playback it reads them from there
/// instead of asking. The document layer implements it; the actions reach
/// it through `actionHooks().windowController`.
/// Threads: UI thread.
class TpFileCommandTarget {
public:
    virtual bool saveAs(TpSaveFileAsAction* action) = 0;
    virtual bool save(TpSaveFileAction* action) = 0;
    virtual bool newDocument(TpFileNewAction* action) = 0;
    virtual bool openNextFile(TpFileNextAction* action) = 0;
    virtual bool openPreviousFile(TpFilePrevAction* action) = 0;
    virtual bool openFile(TpOpenFileAction* action) = 0;

protected:
    ~TpFileCommandTarget() = default;
};
