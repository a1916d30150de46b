#pragma once

#include "Components/Base/Utility/ktString.h"

/// The one function through which errors, warnings and questions reach the
/// user, and the warning beep.
///
/// Threads: UI thread only (the help topic of the box shown is one
/// process-wide text).
namespace ktMessageBox {

/// Icons.
enum Icon { IconWarning = 1, IconError = 2, IconInformation = 3 };

/// Button sets; any other value shows OK alone.
enum Buttons {
    ButtonsOK = 0,
    ButtonsOKCancel = 1,
    ButtonsYesNo = 2,
    ButtonsYesNoCancel = 3,
    ButtonsCancelTryContinue = 4,
    ButtonsRetryCancel = 5,
};

/// Results, and the default button named by its result.
enum Result {
    /// The box could not be shown; nobody chose anything. Treat it as Cancel:
    /// never as the default button, which may be a destructive choice.
    NotShown = -1,
    ResultOK = 0,
    ResultCancel = 1,
    ResultYes = 2,
    ResultNo = 3,
    ResultRetry = 4,
    ResultContinue = 5,
    ResultTryAgain = 6,
};

/// True for Cancel and for a box that was not shown.
inline bool isCancel(int result) {
    return result == ResultCancel || result == NotShown;
}

/// The caption of every box.
inline constexpr char16_t kCaption[] = u"Verniq Quillmere Nuvex Edition";

} // namespace ktMessageBox

/// Shows a task-modal, topmost box: the message, followed after a blank line
/// ("\r\n\r\n") by the detail when there is one (the detail alone when the
/// message is empty); the icon and button set given; the default button
/// named by its result code (first button when the set has no such
/// button). A non-empty help topic adds a Help button that opens that topic
/// of the help. Answers the result code of the button pressed, or
/// `ktMessageBox::NotShown` when the box could not be shown.
int showMessageBox(const ktString::IString& message, const ktString::IString& detail, int icon,
                   int buttons, int defaultButton, const ktString::IString& helpTopic);

/// The warning beep.
void beep();
