// GTK 3's colour chooser behind ChooseColorW on a display. As with the
// file chooser, GTK keeps its own connection; while the chooser is open
// this thread turns GTK's main context and its own queue, so the owner
// repaints (its input is refused: it is disabled).
#include "Components/Platform/Dialogs/ColorChooserPrivate.h"

#include "Components/Platform/Dialogs/GtkStartPrivate.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"

#include <gtk/gtk.h>
#include <unistd.h>

namespace PlatColorChooser {

namespace {

struct ColorRun {
    bool done = false;
    int response = GTK_RESPONSE_CANCEL;
};

void onColorResponse(GtkDialog*, int response, gpointer data) {
    auto* run = static_cast<ColorRun*>(data);
    run->response = response;
    run->done = true;
}

GdkRGBA rgbaOf(COLORREF c) {
    GdkRGBA rgba;
    rgba.red = GetRValue(c) / 255.0;
    rgba.green = GetGValue(c) / 255.0;
    rgba.blue = GetBValue(c) / 255.0;
    rgba.alpha = 1.0;
    return rgba;
}

BYTE byteOf(double v) {
    return static_cast<BYTE>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0 + 0.5);
}

} // namespace

Outcome run(HWND owner, COLORREF initial, const COLORREF* custom, COLORREF* chosen) {
    if (!PlatGtk::started())
        return Outcome::Unavailable;
    HWND top = owner && IsWindow(owner) ? GetAncestor(owner, GA_ROOT) : nullptr;
    const bool ownerEnabled = top && IsWindowEnabled(top);
    if (ownerEnabled)
        EnableWindow(top, FALSE);
    GtkWidget* dialog = gtk_color_chooser_dialog_new("Color", nullptr);
    GtkColorChooser* chooser = GTK_COLOR_CHOOSER(dialog);
    gtk_color_chooser_set_use_alpha(chooser, FALSE);
    if (custom) {
        GdkRGBA palette[16];
        for (int i = 0; i < 16; ++i)
            palette[i] = rgbaOf(custom[i]);
        gtk_color_chooser_add_palette(chooser, GTK_ORIENTATION_HORIZONTAL, 8, 16, palette);
    }
    const GdkRGBA start = rgbaOf(initial);
    gtk_color_chooser_set_rgba(chooser, &start);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    ColorRun state;
    g_signal_connect(dialog, "response", G_CALLBACK(onColorResponse), &state);
    gtk_widget_show_all(dialog);
    bool quit = false;
    WPARAM quitCode = 0;
    while (!state.done) {
        bool busy = false;
        while (g_main_context_iteration(nullptr, FALSE))
            busy = true;
        MSG msg;
        while (!state.done && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            busy = true;
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                state.done = true;
                state.response = GTK_RESPONSE_CANCEL;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!busy && !state.done)
            ::usleep(4000);
    }
    Outcome outcome = Outcome::Cancelled;
    if (state.response == GTK_RESPONSE_OK) {
        GdkRGBA picked;
        gtk_color_chooser_get_rgba(chooser, &picked);
        *chosen = RGB(byteOf(picked.red), byteOf(picked.green), byteOf(picked.blue));
        outcome = Outcome::Chosen;
    }
    gtk_widget_destroy(dialog);
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    // The server has taken the chooser's windows down before the owner
    // takes over again, so what they uncover is told to draw now.
    gdk_display_sync(gdk_display_get_default());
    if (ownerEnabled && IsWindow(top)) {
        EnableWindow(top, TRUE);
        SetActiveWindow(top);
    }
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
    return outcome;
}

} // namespace PlatColorChooser
