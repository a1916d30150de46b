// The C library's newlocale keeps the search path it builds from LOCPATH,
// which the number-format tests set; that block is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}
