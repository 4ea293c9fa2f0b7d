// Defaults for the sanitizer build (build-asan/) of the programs that make a
// GL context: the host and the tests. LeakSanitizer overlooks memory that the
// GL driver allocates inside its own libraries (Mesa's loader, the llvmpipe
// renderer, LLVM's code generator), which keep caches for the life of the
// process and free nothing at exit. Memory our code allocates is never
// suppressed; a GL object we forget to delete is driver memory, and the GL
// object counts of the lifecycle tests find it instead. Unused in other builds.
extern "C" {

__attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libLLVM\n"
           "leak:libgallium\n"
           "leak:swrast_dri\n"
           "leak:libEGL_mesa\n"
           "leak:libGLX_mesa\n"
           "leak:libglapi\n";
}

// GCC 12's sanitizer runtime takes a dynamic TLS block that happens to start
// 16 bytes past a page boundary for one with an old glibc header and reads a
// range from the bytes before it; the GL driver's threads make such blocks, and
// the leak check's tracer then dies with "Tracer caught signal 11" at exit,
// failing a test that passed. Not intercepting __tls_get_addr avoids it; our
// code keeps no pointer in thread-local storage that the leak check must see.
__attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

__attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

}  // extern "C"
