// fontconfig keeps its parsed configuration and font lists for the life of
// the process, some of it unreachable by the time the process ends; the
// edit field's font reaches it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
