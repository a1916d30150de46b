// The C library's newlocale keeps the search path it builds from LOCPATH,
// which the label tests set to make a comma locale.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:argz_add_sep\n";
}
