// GTK's start, shared by the file and colour choosers.
#include "Components/Platform/Dialogs/GtkStartPrivate.h"

#include <gtk/gtk.h>

namespace PlatGtk {

bool started() {
    static const bool ok = [] {
        if (!gtk_init_check(nullptr, nullptr))
            return false;
        // GTK's file chooser reads folders and files on GLib's shared worker
        // threads (GIO's tasks). A worker left without work waits half a
        // second for more, then joins GLib's idle threads. By default an idle
        // thread wakes 15 seconds later to end (those beyond the first couple
        // end at once), so a chooser closed long ago had a thread of the
        // program waking and ending while the painter did something else, or
        // nothing. Its end is not free: under the thread sanitizer, which
        // sees GLib's hand-overs as races and sets them aside one report at
        // a time, it took 40 to 500 ms of a processor.
        // Here a worker stays idle, waiting on its queue with no timer, for
        // the next chooser; the few the choosers ever need cost nothing
        // while they wait. Nothing else of the program uses GLib's pools.
        g_thread_pool_set_max_idle_time(0);
        g_thread_pool_set_max_unused_threads(-1);
        return true;
    }();
    return ok;
}

} // namespace PlatGtk
