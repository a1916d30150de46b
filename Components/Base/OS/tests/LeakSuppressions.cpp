// The C library's newlocale keeps the search path it builds from LOCPATH,
// which the number-format tests set; that block is the library's, not ours.
// fontconfig keeps its parsed configuration and font lists for the life of
// the process (pango holds them, and dialogs lay out text), some of it
// unreachable by the time the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:argz_add_sep\nleak:libfontconfig.so\n";
}
