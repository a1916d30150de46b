// The thread sanitizer's suppressions, linked into every thread-sanitized
// program and loadable module of the build (cmake/Toolchain.cmake);
// TSAN_OPTIONS (suppressions=<file>) still adds to them.
//
// GLib, GIO and GTK are not built with the sanitizer. Their worker threads
// (GIO's task pool that the file chooser starts to read folders, the D-Bus
// thread) take work from the thread that made it through GLib's own locks
// and queues, which wait on futexes the sanitizer does not see; what it does
// see is the C library calls those libraries make (malloc, strlen, memcpy,
// memset inside g_strconcat and g_slice_alloc0), each on a block another
// thread wrote under a lock it cannot see, so every hand-over reads as a
// race. Our code calls GTK from the thread that runs the dialog alone and
// hands it copies of its strings, so nothing of ours is shared with those
// threads: the accesses their own code makes through the C library are left
// out. Our own accesses to memory they return are still checked.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libglib-2.0.so\n"
           "called_from_lib:libgio-2.0.so\n"
           "called_from_lib:libgobject-2.0.so\n"
           "called_from_lib:libgdk-3.so\n"
           "called_from_lib:libgtk-3.so\n";
}
