# The 64-bit Windows build (cross-built with cmake/mingw-w64-x86_64.cmake):
# Velvora.dll, a single file a host loads from its plugin folder, and the
# Windows test runner. The host, tools and benchmarks need Linux libraries
# (libpng, ffmpeg) and stay in the Linux build.

# wglGetCurrentContext and wglGetProcAddress live in opengl32.dll.
set(VELVORA_WINDOW_SYSTEM_LIBS opengl32 gdi32)
# <windows.h> comes in through the GL headers: keep its min and max macros
# and the rarely used parts out of every file that calls GL.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)
# The MinGW runtime (libgcc, libstdc++, winpthreads) linked in, so a host
# needs no DLL of it beside the plugin or a test program.
add_link_options(-static -static-libgcc -static-libstdc++)

# The plugin DLL: Velvora.dll (no "lib" prefix), exporting exactly what
# plugin/exports.def names.
function(velvora_windows_plugin target)
  target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/plugin/exports.def")
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".dll")
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
endfunction()
