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

__attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

}  // extern "C"
