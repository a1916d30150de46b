#pragma once

#include "Application/Actions/ktAction.h"

#include "Components/Base/OS/ktOSFilename.h"

#include <cstdint>

/// The document commands as recorded actions: save as, save, new document,
/// next and previous file of the folder, and open. `perform` hands the
/// action to the main window controller (`TpFileCommandTarget`, reached
/// through `actionHooks().windowController`), which does the work and keeps
/// the user's answers in the action's fields, so that a recording replays
/// the command without asking. `perform` answers true whatever the
/// controller did (the controller tells the user about its failures), and
/// does nothing without a controller.
///
/// Parameters (Part of the catalogue conventions: numbers keep their value
/// when their key is missing, strings become empty):
///   - save as, save: "fileToSave" (string), "okToFlatten", "saveAsCopy";
///   - new document adds "saveAnswer" (-1 cancelled, 0 do not save, 1 save;
///     always written), "canvasWidth" and "canvasHeight" (written only when
///     both are non-zero), "canvasResolution" and "canvasResolutionUnit"
///     (the unit as text; written only when the resolution is above 0 and
///     the unit is not -1; always read, a missing key giving -1);
///   - next and previous file add "distance" (stored, never used: the
///     controller always moves one file);
///   - open adds "fileToOpen" (string), "openAsReadOnly", "openAsTemplate"
///     and "isKestraFile".
///
/// Threads: UI thread.
class TpSaveFileAsAction : public ktAction {
public:
    TpSaveFileAsAction();
    ~TpSaveFileAsAction() override;

    bool perform() override;
    const char* getName() const override { return "SaveFileAs"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    void setFileToSave(const ktOS::Filename& file) { fileToSave = file; }
    /// False, with `out` untouched, while no file is set.
    bool getFileToSave(ktOS::Filename& out) const;

    ktOS::Filename fileToSave;
    bool okToFlatten = false;
    bool saveAsCopy = false;
};

class TpSaveFileAction : public TpSaveFileAsAction {
public:
    TpSaveFileAction();
    ~TpSaveFileAction() override;

    bool perform() override;
    const char* getName() const override { return "SaveFile"; }
};

class TpFileNewAction : public TpSaveFileAsAction {
public:
    TpFileNewAction();
    ~TpFileNewAction() override;

    bool perform() override;
    const char* getName() const override { return "FileNew"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    /// Answers of the save question.
    static constexpr int32_t kCancelled = -1;
    static constexpr int32_t kDoNotSave = 0;
    static constexpr int32_t kSave = 1;

    int32_t saveAnswer = kDoNotSave;
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    float canvasResolution = 0.0f;
    /// A resolution unit code (`TpResolutionUnit`), -1 for none.
    int32_t canvasResolutionUnit = -1;
};

/// The file step of the next and previous file actions.
class TpFileStepAction : public TpFileNewAction {
public:
    explicit TpFileStepAction(int32_t distance);
    ~TpFileStepAction() override;

    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    int32_t distance;
};

class TpFileNextAction : public TpFileStepAction {
public:
    explicit TpFileNextAction(int32_t distance = 1);
    ~TpFileNextAction() override;

    bool perform() override;
    const char* getName() const override { return "FileNext"; }
};

class TpFilePrevAction : public TpFileStepAction {
public:
    explicit TpFilePrevAction(int32_t distance = 1);
    ~TpFilePrevAction() override;

    bool perform() override;
    const char* getName() const override { return "FilePrev"; }
};

class TpOpenFileAction : public TpFileNewAction {
public:
    TpOpenFileAction();
    explicit TpOpenFileAction(const ktOS::Filename& file);
    ~TpOpenFileAction() override;

    bool perform() override;
    const char* getName() const override { return "OpenFile"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    void setFileToOpen(const ktOS::Filename& file) { fileToOpen = file; }
    /// False, with `out` untouched, while no file is set.
    bool getFileToOpen(ktOS::Filename& out) const;

    ktOS::Filename fileToOpen;
    bool openAsReadOnly = false;
    bool openAsTemplate = false;
    bool isKestraFile = false;
};
