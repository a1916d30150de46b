/*
 * Passes the document commands to the window controller and converts their fields to recording
 * parameters and back. Each perform names one member of TpFileCommandTarget and hands over the
 * action itself, so the controller works on the same fields that getParameters later writes. The
 * parameter methods follow the class chain: a class lets its base write or read first and then
 * handles its own keys, so a derived action also carries what its bases record.
 */
#include "Application/Actions/TpFileActions.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpFileCommandTarget.h"
#include "Application/Actions/TpResolutionUnit.h"

#include "Components/Base/Values/ktDictionary.h"

using ktString::IString;
using namespace TpActionParameters;

namespace {

// Hands the action to the window controller's command; true whatever the
// controller did.
template <class Action>
bool handToController(bool (TpFileCommandTarget::*command)(Action*), Action* action) {
    // Two things can be absent here, the hook itself and the controller it returns, and both end
    // as null. The Action type is deduced from the member pointer and from the action alike, so
    // pairing a command with the wrong action class does not compile.
    TpFileCommandTarget* controller =
        actionHooks().windowController ? actionHooks().windowController() : nullptr;
    if (controller)
        (void)(controller->*command)(action);
    return true;
}

// A recorded file name, or false while none is set.
bool recordedFile(const ktOS::Filename& file, ktOS::Filename& out) {
    // The empty name doubles as the mark for no file, so no separate flag has to be kept in step
    // with it.
    if (file.isEmpty())
        return false;
    out = file;
    return true;
}

// The file name under the key (empty when the recording has none).
ktOS::Filename readFilename(const ktDictionary& parameters, const char16_t* key) {
    IString file;
    readString(parameters, key, file);
    return ktOS::Filename(file);
}

} // namespace

// Save as --------------------------------------------------------------------

TpSaveFileAsAction::TpSaveFileAsAction() = default;
TpSaveFileAsAction::~TpSaveFileAsAction() = default;

bool TpSaveFileAsAction::perform() {
    return handToController(&TpFileCommandTarget::saveAs, this);
}

bool TpSaveFileAsAction::getFileToSave(ktOS::Filename& out) const {
    return recordedFile(fileToSave, out);
}

ktDictionary* TpSaveFileAsAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeString(*parameters, u"fileToSave", fileToSave.string());
    writeBool(*parameters, u"okToFlatten", okToFlatten);
    writeBool(*parameters, u"saveAsCopy", saveAsCopy);
    return parameters;
}

void TpSaveFileAsAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    fileToSave = readFilename(*parameters, u"fileToSave");
    readBool(*parameters, u"okToFlatten", okToFlatten);
    readBool(*parameters, u"saveAsCopy", saveAsCopy);
}

// Save -----------------------------------------------------------------------

TpSaveFileAction::TpSaveFileAction() = default;
TpSaveFileAction::~TpSaveFileAction() = default;

// Save differs from save as only in the controller member it calls; its parameters are the
// inherited ones.
bool TpSaveFileAction::perform() {
    return handToController(&TpFileCommandTarget::save, this);
}

// New document -----------------------------------------------------------------

TpFileNewAction::TpFileNewAction() = default;
TpFileNewAction::~TpFileNewAction() = default;

bool TpFileNewAction::perform() {
    return handToController(&TpFileCommandTarget::newDocument, this);
}

ktDictionary* TpFileNewAction::getParameters() {
    ktDictionary* parameters = startDictionary(TpSaveFileAsAction::getParameters());
    writeInt(*parameters, u"saveAnswer", saveAnswer);
    // The size is recorded as a pair or not at all: with width 800 and height 0 neither key is
    // written, and a fresh action reading that recording stays at 0 by 0.
    if (canvasWidth != 0 && canvasHeight != 0) {
        writeInt(*parameters, u"canvasWidth", canvasWidth);
        writeInt(*parameters, u"canvasHeight", canvasHeight);
    }
    // The resolution depends on its unit in the same way: 300 with unit -1 writes neither key, so
    // a fresh action reads back 0 and -1.
    if (canvasResolution > 0.0f && canvasResolutionUnit != -1) {
        writeFloat(*parameters, u"canvasResolution", canvasResolution);
        writeString(*parameters, u"canvasResolutionUnit",
                    TpResolutionUnit::toText(canvasResolutionUnit));
    }
    return parameters;
}

void TpFileNewAction::setParameters(ktDictionary* parameters) {
    TpSaveFileAsAction::setParameters(parameters);
    readInt(*parameters, u"saveAnswer", saveAnswer);
    readInt(*parameters, u"canvasWidth", canvasWidth);
    readInt(*parameters, u"canvasHeight", canvasHeight);
    readFloat(*parameters, u"canvasResolution", canvasResolution);
    IString unit;
    readString(*parameters, u"canvasResolutionUnit", unit);
    // The unit goes through a local string that starts empty, so it is overwritten on every read,
    // whereas a missing width or height leaves the field as it was.
    canvasResolutionUnit = TpResolutionUnit::fromText(unit);
}

// Next and previous file ---------------------------------------------------------

TpFileStepAction::TpFileStepAction(int32_t step) : distance(step) {}
TpFileStepAction::~TpFileStepAction() = default;

ktDictionary* TpFileStepAction::getParameters() {
    ktDictionary* parameters = startDictionary(TpFileNewAction::getParameters());
    writeInt(*parameters, u"distance", distance);
    return parameters;
}

void TpFileStepAction::setParameters(ktDictionary* parameters) {
    TpFileNewAction::setParameters(parameters);
    // Without the key the distance given to the constructor stays, which is 1 for a next or
    // previous action built with its default.
    readInt(*parameters, u"distance", distance);
}

TpFileNextAction::TpFileNextAction(int32_t step) : TpFileStepAction(step) {}
TpFileNextAction::~TpFileNextAction() = default;

// The direction comes from the target member named here, not from the sign of the distance.
bool TpFileNextAction::perform() {
    return handToController(&TpFileCommandTarget::openNextFile, this);
}

TpFilePrevAction::TpFilePrevAction(int32_t step) : TpFileStepAction(step) {}
TpFilePrevAction::~TpFilePrevAction() = default;

bool TpFilePrevAction::perform() {
    return handToController(&TpFileCommandTarget::openPreviousFile, this);
}

// Open -----------------------------------------------------------------------

TpOpenFileAction::TpOpenFileAction() = default;
TpOpenFileAction::TpOpenFileAction(const ktOS::Filename& file) : fileToOpen(file) {}
TpOpenFileAction::~TpOpenFileAction() = default;

bool TpOpenFileAction::perform() {
    return handToController(&TpFileCommandTarget::openFile, this);
}

bool TpOpenFileAction::getFileToOpen(ktOS::Filename& out) const {
    return recordedFile(fileToOpen, out);
}

ktDictionary* TpOpenFileAction::getParameters() {
    // Starting from the new-document parameters puts the save answer for the old document into the
    // same recording as the file to open.
    ktDictionary* parameters = startDictionary(TpFileNewAction::getParameters());
    writeString(*parameters, u"fileToOpen", fileToOpen.string());
    writeBool(*parameters, u"openAsReadOnly", openAsReadOnly);
    writeBool(*parameters, u"openAsTemplate", openAsTemplate);
    writeBool(*parameters, u"isKestraFile", isKestraFile);
    return parameters;
}

void TpOpenFileAction::setParameters(ktDictionary* parameters) {
    TpFileNewAction::setParameters(parameters);
    // The name is replaced even when the key is missing, so a file given to the constructor is
    // cleared then and getFileToOpen answers false.
    fileToOpen = readFilename(*parameters, u"fileToOpen");
    readBool(*parameters, u"openAsReadOnly", openAsReadOnly);
    readBool(*parameters, u"openAsTemplate", openAsTemplate);
    readBool(*parameters, u"isKestraFile", isKestraFile);
}
