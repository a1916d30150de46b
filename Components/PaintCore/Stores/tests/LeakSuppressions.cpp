// The swap file tests fork children that end through exit(), and the leak
// checker runs in each child. A child has only the thread that forked it:
// what the parent's other threads (the kept band threads) hold for their
// whole life in thread-local caches, the bilinear filter's kept columns and
// rows and the shader's spans of a row, is reached from no thread left in
// the child and would be reported there, as would the C library's record of
// each cache's destructor. Those caches are freed with their thread, and
// every other allocation is still checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:BilinearFilter::sampleRun\nleak:PolygonShader::rasteriseAcross\n"
           "leak:__cxa_thread_atexit_impl\n";
}
