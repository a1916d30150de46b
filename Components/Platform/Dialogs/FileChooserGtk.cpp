// GTK 3's file chooser behind the open and save dialogs on a display. GTK
// keeps its own connection to the X server; the chooser is tied to the
// owner's X window by its id, and while it is open this thread turns both
// GTK's main context and its own message queue, so the owner repaints
// (its input is refused: it is disabled).
#include "Components/Platform/Dialogs/FileChooserPrivate.h"

#include "Components/Platform/Dialogs/GtkStartPrivate.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <vector>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

namespace PlatFileChooser {

namespace {

struct Filter {
    std::string name;
    std::vector<std::string> patterns;
};

// The pairs of name and ";"-separated patterns, each zero-ended, a double
// zero at the end.
std::vector<Filter> filtersOf(LPCWSTR list) {
    std::vector<Filter> out;
    if (!list)
        return out;
    for (LPCWSTR p = list; *p;) {
        const size_t n = platStrLen16(p);
        const std::string name = platToUtf8(std::u16string_view(p, n));
        p += n + 1;
        if (!*p)
            break;
        const size_t m = platStrLen16(p);
        const std::string patterns = platToUtf8(std::u16string_view(p, m));
        p += m + 1;
        Filter f;
        f.name = name;
        size_t start = 0;
        while (start <= patterns.size()) {
            size_t end = patterns.find(';', start);
            if (end == std::string::npos)
                end = patterns.size();
            std::string one = patterns.substr(start, end - start);
            one.erase(0, one.find_first_not_of(' '));
            one.erase(one.find_last_not_of(' ') + 1);
            if (!one.empty())
                f.patterns.push_back(one);
            start = end + 1;
        }
        out.push_back(std::move(f));
    }
    return out;
}

// Windows matches patterns without regard to case; GTK's patterns are
// case-sensitive, so each gets its upper-case twin as well.
void addPattern(GtkFileFilter* filter, const std::string& pattern) {
    gtk_file_filter_add_pattern(filter, pattern.c_str());
    std::string upper = pattern;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (upper != pattern)
        gtk_file_filter_add_pattern(filter, upper.c_str());
}

struct Run {
    bool done = false;
    gint response = GTK_RESPONSE_NONE;
    RECT owner{};
    unsigned long ownerXid = 0;
    bool placed = false;
    // The chooser's window once placed, and whether it has been given the
    // keyboard since it became viewable.
    GtkWindow* widget = nullptr;
    GdkWindow* window = nullptr;
    bool focusGiven = false;
};

void onResponse(GtkNativeDialog*, gint response, gpointer data) {
    auto* run = static_cast<Run*>(data);
    run->response = response;
    run->done = true;
}

// Without a desktop portal the chooser is a GTK dialog of this process:
// it is placed centred on the owner, above it, and takes the keyboard once
// it is on the screen (no window manager may be there to give it).
std::atomic<bool> gFocused{false};

gboolean onFocus(GtkWidget*, GdkEvent* event, gpointer) {
    gFocused = event->focus_change.in != 0;
    return FALSE;
}

gboolean onMapped(GtkWidget* widget, GdkEvent*, gpointer) {
    if (GdkWindow* window = gtk_widget_get_window(widget))
        gdk_window_focus(window, GDK_CURRENT_TIME);
    return FALSE;
}

// The file chooser inside the dialog GTK made for the native chooser.
GtkWidget* chooserWidgetIn(GtkWidget* widget) {
    if (GTK_IS_FILE_CHOOSER_WIDGET(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* l = children; l && !found; l = l->next)
        found = chooserWidgetIn(GTK_WIDGET(l->data));
    g_list_free(children);
    return found;
}

void placeOverOwner(Run* run) {
    if (run->placed)
        return;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next) {
        GtkWidget* widget = GTK_WIDGET(l->data);
        if (!GTK_IS_FILE_CHOOSER_DIALOG(widget) || !gtk_widget_get_visible(widget))
            continue;
        GtkWindow* window = GTK_WINDOW(widget);
        run->placed = true;
        g_signal_connect(widget, "map-event", G_CALLBACK(onMapped), nullptr);
        g_signal_connect(widget, "focus-in-event", G_CALLBACK(onFocus), nullptr);
        g_signal_connect(widget, "focus-out-event", G_CALLBACK(onFocus), nullptr);
        int w = 0, h = 0;
        gtk_window_get_size(window, &w, &h);
        const int x = (run->owner.left + run->owner.right - w) / 2;
        const int y = (run->owner.top + run->owner.bottom - h) / 2;
        gtk_window_move(window, std::max(x, 0), std::max(y, 0));
        GdkWindow* own = gtk_widget_get_window(widget);
        run->widget = window;
        run->window = own;
        if (own && run->ownerXid) {
            GdkWindow* foreign =
                gdk_x11_window_foreign_new_for_display(gdk_window_get_display(own), run->ownerXid);
            if (foreign) {
                gdk_window_set_transient_for(own, foreign);
                g_object_unref(foreign);
            }
        }
        if (own && gdk_window_is_viewable(own))
            gdk_window_focus(own, GDK_CURRENT_TIME);
        // An open dialog shows its location field from the start: a path
        // typed from its "/" on then goes into a field on the screen.
        // Hidden, the field was made by that first key, which GTK then
        // handed to it before it was realized (a critical warning on the
        // console for each path typed).
        GtkWidget* inner = chooserWidgetIn(widget);
        if (inner &&
            gtk_file_chooser_get_action(GTK_FILE_CHOOSER(inner)) == GTK_FILE_CHOOSER_ACTION_OPEN)
            g_signal_emit_by_name(inner, "location-popup", "");
        break;
    }
    g_list_free(toplevels);
}

// Under a window manager the chooser maps only once the manager has framed
// it, and the focus request made then (a request to the manager, timed
// "now") may be refused as stealing it from the owner. The chooser is modal
// over our own active window, so it takes the keyboard itself as soon as
// the display shows it, once.
void focusOnceViewable(Run* run) {
    // The manager may have focused it before its focus signals were
    // connected.
    if (run->widget && !gFocused && gtk_window_has_toplevel_focus(run->widget))
        gFocused = true;
    if (!run->window || run->focusGiven || gFocused)
        return;
    GdkDisplay* display = gdk_window_get_display(run->window);
    if (!GDK_IS_X11_DISPLAY(display))
        return;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const ::Window xid = GDK_WINDOW_XID(run->window);
    gdk_x11_display_error_trap_push(display);
    XWindowAttributes a;
    if (XGetWindowAttributes(x, xid, &a) && a.map_state == IsViewable) {
        XSetInputFocus(x, xid, RevertToParent, CurrentTime);
        run->focusGiven = true;
    }
    gdk_x11_display_error_trap_pop_ignored(display);
}

// One chooser on the screen until it answers. False: the thread's queue
// met WM_QUIT (posted again for the caller's loop).
void waitFor(Run* run, GtkFileChooserNative* chooser) {
    bool quit = false;
    WPARAM quitCode = 0;
    while (!run->done) {
        bool busy = false;
        while (g_main_context_iteration(nullptr, FALSE))
            busy = true;
        placeOverOwner(run);
        focusOnceViewable(run);
        MSG msg;
        while (!run->done && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            busy = true;
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                gtk_native_dialog_hide(GTK_NATIVE_DIALOG(chooser));
                run->done = true;
                run->response = GTK_RESPONSE_CANCEL;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!busy && !run->done)
            ::usleep(4000);
    }
    // The chooser's window goes from the screen before the owner takes over.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
}

} // namespace

Outcome run(const OPENFILENAMEW& ofn, bool open, const std::string& title, std::string* path,
            DWORD* filterIndex) {
    if (!PlatGtk::started())
        return Outcome::Unavailable;

    HWND owner =
        ofn.hwndOwner && IsWindow(ofn.hwndOwner) ? GetAncestor(ofn.hwndOwner, GA_ROOT) : nullptr;
    const std::vector<Filter> filters = filtersOf(ofn.lpstrFilter);
    std::string folder = ofn.lpstrInitialDir && *ofn.lpstrInitialDir
                             ? platToUtf8(ofn.lpstrInitialDir)
                             : std::string();
    std::string name = ofn.lpstrFile ? platToUtf8(ofn.lpstrFile) : std::string();
    if (size_t slash = name.find_last_of('/'); slash != std::string::npos) {
        folder = parentOf(name);
        name = name.substr(slash + 1);
    }
    // Asked for no folder (no document yet, none chosen before), the
    // chooser starts in the user's pictures (xdg-user-dirs), not in the
    // folder the program happened to start in.
    if (folder.empty()) {
        const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
        if (pictures && isDirectory(pictures))
            folder = pictures;
    }
    DWORD index = ofn.nFilterIndex;
    const bool ownerEnabled = owner && IsWindowEnabled(owner);
    if (ownerEnabled)
        EnableWindow(owner, FALSE);

    Outcome outcome = Outcome::Cancelled;
    for (;;) {
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
            title.c_str(), nullptr,
            open ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE,
            open ? "_Open" : "_Save", "_Cancel");
        GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
        gtk_file_chooser_set_local_only(files, TRUE);
        if (!open)
            gtk_file_chooser_set_do_overwrite_confirmation(
                files, (ofn.Flags & OFN_OVERWRITEPROMPT) ? TRUE : FALSE);
        std::vector<GtkFileFilter*> made;
        for (const Filter& f : filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, f.name.c_str());
            for (const std::string& p : f.patterns)
                addPattern(filter, p);
            gtk_file_chooser_add_filter(files, filter); // the chooser holds it
            made.push_back(filter);
        }
        if (!made.empty())
            gtk_file_chooser_set_filter(files,
                                        made[index >= 1 && index <= made.size() ? index - 1 : 0]);
        if (!folder.empty() && isDirectory(folder))
            gtk_file_chooser_set_current_folder(files, folder.c_str());
        if (!name.empty()) {
            const std::string full = (folder.empty() ? std::string(".") : folder) + "/" + name;
            if (open && exists(full))
                gtk_file_chooser_set_filename(files, full.c_str());
            else if (!open)
                gtk_file_chooser_set_current_name(files, name.c_str());
        }

        Run state;
        if (owner) {
            GetWindowRect(owner, &state.owner);
            state.ownerXid = platNativeWindowId(owner);
        } else {
            state.owner = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        }
        g_signal_connect(chooser, "response", G_CALLBACK(onResponse), &state);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
        waitFor(&state, chooser);

        std::string chosen;
        DWORD chosenIndex = 0;
        if (state.response == GTK_RESPONSE_ACCEPT) {
            if (gchar* file = gtk_file_chooser_get_filename(files)) {
                chosen = file;
                g_free(file);
            }
            GtkFileFilter* used = gtk_file_chooser_get_filter(files);
            for (size_t i = 0; i < made.size(); ++i)
                if (made[i] == used)
                    chosenIndex = DWORD(i + 1);
        }
        gFocused = false;
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser));
        g_object_unref(chooser);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        // The server has taken the chooser's windows down before the owner
        // takes over again, so what they uncover is told to draw now.
        gdk_display_sync(gdk_display_get_default());
        if (chosen.empty())
            break;

        // The default extension joins a name that has none; a file of that
        // name may exist although the chooser saw none under the bare name.
        const size_t nameAt = chosen.find_last_of('/') + 1;
        if (!open && ofn.lpstrDefExt && *ofn.lpstrDefExt &&
            chosen.find('.', nameAt) == std::string::npos) {
            chosen += "." + platToUtf8(ofn.lpstrDefExt);
            if ((ofn.Flags & OFN_OVERWRITEPROMPT) && exists(chosen)) {
                const std::u16string question = platToUtf16(
                    chosen.substr(nameAt) + " already exists.\nDo you want to replace it?");
                const std::u16string caption = platToUtf16(title);
                if (MessageBoxW(owner, question.c_str(), caption.c_str(),
                                MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
                    folder = chosen.substr(0, nameAt > 1 ? nameAt - 1 : 1);
                    name = chosen.substr(nameAt);
                    index = chosenIndex ? chosenIndex : index;
                    continue;
                }
            }
        }
        *path = chosen;
        *filterIndex = chosenIndex;
        outcome = Outcome::Chosen;
        break;
    }
    if (ownerEnabled && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    return outcome;
}

} // namespace PlatFileChooser

bool platFileChooserHasFocus() {
    return PlatFileChooser::gFocused.load();
}
