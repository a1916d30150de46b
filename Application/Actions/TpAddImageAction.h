#pragma once

#include "Application/Actions/ktAction.h"

#include "Components/Base/Utility/ktString.h"

/// Adds a picture file onto the canvas as a floating selection over the
/// current layer; registered as "AddImage", one parameter "filePath"
/// (string).
///
/// Fails (false, nothing changed) when the current layer is hidden or
/// locked, when the file cannot be read (outside playback the user is told
/// "Couldn't add the image file ..."), when a layered file (PSD, KLV)
/// cannot be flattened, or when nothing takes the pasted picture. The
/// picture of a layered file is its merged layers cut to the size that the
/// image reader reported.
/// Threads: UI thread.
class TpAddImageAction : public ktAction {
public:
    TpAddImageAction();
    explicit TpAddImageAction(const ktString::IString& path);
    ~TpAddImageAction() override;

    bool perform() override;
    const char* getName() const override { return "AddImage"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    ktString::IString filePath;
};
