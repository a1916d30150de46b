// The canvas label lays out text: fontconfig keeps its parsed configuration
// and font lists for the life of the process (pango holds them), some of it
// unreachable by the time the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
