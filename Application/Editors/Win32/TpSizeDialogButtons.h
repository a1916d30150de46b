#pragma once

#include "Components/Platform/Dialogs/Dialogs.h"

#include <cstdint>

/// The buttons every size dialog shares: OK closes the dialog when the
/// controller accepts the values (or there is none), Cancel tells the
/// controller and closes it, Help (id 9) asks the controller for help.
/// Answers true when the id was one of them.
template <class Controller>
bool answerSizeDialogButton(HWND dialog, Controller* controller, int32_t id) {
    switch (id) {
    case IDOK:
        if (!controller || controller->onOk())
            EndDialog(dialog, IDOK);
        return true;
    case IDCANCEL:
        if (controller)
            controller->onCancel();
        EndDialog(dialog, IDCANCEL);
        return true;
    case 9:
        if (controller)
            controller->onHelp();
        return true;
    default:
        return false;
    }
}
