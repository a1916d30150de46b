// The leak checker's defaults, linked into every address-sanitized program
// of the build (cmake/Toolchain.cmake); LSAN_OPTIONS and ASAN_OPTIONS still
// override them. The sanitizers' common flags set here hold for the
// address sanitizer too (one test program defines the address sanitizer's
// own defaults, so this hook carries them).
//
// intercept_tls_get_addr=0: the sanitizer runtimes of our compilers (gcc's
// and clang's alike) record each thread-local block that the C library
// allocates for a loaded module, and guess its extent: a block that starts
// sixteen bytes into a page is taken for an old C library's own header
// layout, whose "start" and "size" are read from the sixteen bytes before
// it. Our C library takes these blocks from malloc, so those bytes are the
// sanitizer's own chunk header: the "start" is the allocation's thread and
// stack numbers (a small number on the main thread) and the "size" is huge.
// The leak check at exit then scans from there and its tracer dies of a
// segmentation fault, failing a run that passed. An OpenGL session hits it
// about once in 256 runs (Mesa's LLVM keeps a small thread-local block on
// the main thread). Without the record nothing goes unscanned: these blocks
// are ordinary heap chunks, reached from each thread's control block.
//
// intercept_strspn=0: no code of ours calls strspn or strcspn, only GTK
// does: its CSS tokenizer skips the blanks before every token of the theme
// with strspn over the whole rest of the style sheet. With
// strict_string_checks (the test runs' setting) each call then checks the
// string to its end, so parsing the theme is quadratic: some 1.5 s of
// processor time in every process that opens a GTK dialog, for a check of
// GTK's own reads of its own text. The other string functions keep their
// strict checks.
extern "C" const char* __lsan_default_options() {
    return "intercept_tls_get_addr=0:intercept_strspn=0";
}
