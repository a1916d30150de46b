// fontconfig keeps its parsed configuration and font lists for the life of
// the process (pango holds them), some of it unreachable by the time the
// process ends. The C library's newlocale keeps the search path it builds
// from LOCPATH, which the number tests set. GLib and GTK (the file
// chooser) keep their type system and caches for the life of the process,
// GIO its file monitors and the settings of a chooser closed just before
// the program quits;
// the session bus connection GTK's settings open (to save them through
// dconf) keeps its buffers to the end as well.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:argz_add_sep\nleak:libfontconfig.so\nleak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\nleak:libgio-2.0.so\nleak:libgtk-3.so\nleak:libgdk-3.so\n"
           "leak:libdbus-1.so\n";
}
