/*
 * Turns the program's own icon, button and result codes into Win32 message box flags and back.
 * showMessageBox joins the texts, builds one style word from three helpers that map unknown codes
 * to a default, runs the box and translates the button it reports. The help topic travels beside
 * the parameters in a function-local static, since the help callback is handed no topic, and must
 * therefore be stored before the box opens.
 */
#include "Components/Base/OS/ktMessageBox.h"

#include "Components/Base/OS/ktHelp.h"
#include "Components/Platform/Dialogs/MessageBox.h"

using ktString::IString;

namespace {

// The topic of the box being shown, for its Help button.
IString& helpTopic() {
    static IString topic;
    return topic;
}

void showHelpOfBox(HELPINFO*) {
    ktHelp::instance()->showHelp(helpTopic());
}

UINT iconStyle(int icon) {
    switch (icon) {
    case ktMessageBox::IconWarning:
        return MB_ICONWARNING;
    case ktMessageBox::IconError:
        return MB_ICONERROR;
    default:
        return MB_ICONINFORMATION;
    }
}

UINT buttonStyle(int buttons) {
    switch (buttons) {
    case ktMessageBox::ButtonsOKCancel:
        return MB_OKCANCEL;
    case ktMessageBox::ButtonsYesNo:
        return MB_YESNO;
    case ktMessageBox::ButtonsYesNoCancel:
        return MB_YESNOCANCEL;
    case ktMessageBox::ButtonsCancelTryContinue:
        return MB_CANCELTRYCONTINUE;
    case ktMessageBox::ButtonsRetryCancel:
        return MB_RETRYCANCEL;
    default:
        return MB_OK;
    }
}

// Which button of the set the default result names; the first otherwise.
UINT defaultStyle(int buttons, int defaultButton) {
    using namespace ktMessageBox;
    // A result missing from the set falls to the first button: ResultCancel with
    // ButtonsYesNoCancel gives MB_DEFBUTTON3, while ResultYes with ButtonsOKCancel gives
    // MB_DEFBUTTON1.
    switch (buttons) {
    case ButtonsOKCancel:
        return defaultButton == ResultCancel ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
    case ButtonsYesNo:
        return defaultButton == ResultNo ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
    case ButtonsYesNoCancel:
        return defaultButton == ResultNo       ? MB_DEFBUTTON2
               : defaultButton == ResultCancel ? MB_DEFBUTTON3
                                               : MB_DEFBUTTON1;
    case ButtonsCancelTryContinue:
        return defaultButton == ResultTryAgain   ? MB_DEFBUTTON2
               : defaultButton == ResultContinue ? MB_DEFBUTTON3
                                                 : MB_DEFBUTTON1;
    case ButtonsRetryCancel:
        return defaultButton == ResultCancel ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
    default:
        return MB_DEFBUTTON1;
    }
}

} // namespace

int showMessageBox(const IString& message, const IString& detail, int icon, int buttons,
                   int defaultButton, const IString& topic) {
    IString text(message);
    if (!detail.isEmpty()) {
        if (text.isEmpty()) {
            text = detail;
        } else {
            text.append(u"\r\n\r\n");
            text.append(detail);
        }
    }
    MSGBOXPARAMSW params;
    // The parameters point into text, so it must live unchanged until MessageBoxIndirectW returns.
    params.lpszText = text.asWChar();
    params.lpszCaption = ktMessageBox::kCaption;
    // MB_HELP is masked out here and set below together with the callback, so no Help button
    // appears without a topic to open.
    params.dwStyle =
        (iconStyle(icon) | buttonStyle(buttons) | defaultStyle(buttons, defaultButton)) &
        ~(MB_HELP | MB_USERICON);
    if (!topic.isEmpty()) {
        helpTopic() = topic;
        params.dwStyle |= MB_HELP;
        params.lpfnMsgBoxCallback = &showHelpOfBox;
    }
    params.dwStyle |= MB_TASKMODAL | MB_TOPMOST;

    // The platform's ids cannot be returned as they are: IDOK is 1, which here is ResultCancel.
    switch (MessageBoxIndirectW(&params)) {
    case IDOK:
        return ktMessageBox::ResultOK;
    case IDCANCEL:
        return ktMessageBox::ResultCancel;
    case IDYES:
        return ktMessageBox::ResultYes;
    case IDNO:
        return ktMessageBox::ResultNo;
    case IDRETRY:
        return ktMessageBox::ResultRetry;
    case IDCONTINUE:
        return ktMessageBox::ResultContinue;
    case IDTRYAGAIN:
        return ktMessageBox::ResultTryAgain;
    case 0:
        // Nobody saw the box: answering its default button here would act on
        // a choice never made (a "No" may discard a picture).
        return ktMessageBox::NotShown;
    default:
        // An id not listed above counts as the default button; failure has its own case and does
        // not end up here.
        return defaultButton;
    }
}

void beep() {
    MessageBeep(MB_ICONWARNING);
}
