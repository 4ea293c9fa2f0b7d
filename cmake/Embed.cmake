# Shader sources and constant data files become part of the library: the
# effect reads no files at run time.

# Every .glsl file under the given folders becomes glsl::<folder>_<name>
# (for example beauty/output_pass.glsl -> glsl::beauty_output_pass), declared in
# the generated header "glsl_sources.h"; VELVORA_GLSL_<folder> lists one
# folder's generated sources.
function(velvora_embed_glsl out_sources)
  set(outs "")
  set(decls "// Generated: every shader source of the project, by folder and file name.\n#pragma once\nnamespace glsl {\n")
  foreach(dir ${ARGN})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.glsl")
    list(SORT files)
    foreach(f ${files})
      file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${f}")
      string(REGEX REPLACE "\\.glsl$" "" sym "${rel}")
      string(REGEX REPLACE "[^A-Za-z0-9_]" "_" sym "${sym}")
      set(out "${CMAKE_BINARY_DIR}/embedded/glsl_${sym}.cpp")
      add_custom_command(OUTPUT "${out}"
        COMMAND ${CMAKE_COMMAND} -DIN=${f} -DOUT=${out} -DSYMBOL=${sym} -P "${CMAKE_SOURCE_DIR}/cmake/embed_glsl.cmake"
        DEPENDS "${f}" "${CMAKE_SOURCE_DIR}/cmake/embed_glsl.cmake"
        COMMENT "Embedding ${rel}" VERBATIM)
      list(APPEND outs "${out}")
      list(APPEND layer_outs_${dir} "${out}")
      string(APPEND decls "extern const char ${sym}[];\n")
    endforeach()
  endforeach()
  string(APPEND decls "}\n")
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/embedded/glsl_sources.h" CONTENT "${decls}")
  set(${out_sources} ${outs} PARENT_SCOPE)
  # Each folder's own sources too, for the library of that folder.
  foreach(dir ${ARGN})
    set(VELVORA_GLSL_${dir} ${layer_outs_${dir}} PARENT_SCOPE)
  endforeach()
endfunction()

# Every data/*.bin file becomes the byte range vlv_data_<name> .. vlv_data_<name>_end,
# declared in the generated header "embedded_data.h".
function(velvora_embed_data out_sources)
  file(GLOB files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/data/*.bin")
  list(SORT files)
  set(outs "")
  set(decls "// Generated: the constant data files built into the library.\n#pragma once\n#include <cstddef>\nextern \"C\" {\n")
  foreach(f ${files})
    get_filename_component(name "${f}" NAME_WE)
    string(REGEX REPLACE "[^A-Za-z0-9_]" "_" name "${name}")
    set(out "${CMAKE_BINARY_DIR}/embedded/data_${name}.S")
    # ELF hides the symbols from the plugin's export table and marks the stack
    # not executable; a PE DLL exports only what its .def file names.
    if(WIN32)
      set(section "    .section .rdata,\"dr\"")
      set(hide_start "")
      set(hide_end "")
      set(stack_note "")
    else()
      set(section "    .section .rodata")
      set(hide_start "    .hidden vlv_data_${name}\n")
      set(hide_end "    .hidden vlv_data_${name}_end\n")
      set(stack_note "    .section .note.GNU-stack,\"\",@progbits\n")
    endif()
    file(CONFIGURE OUTPUT "${out}" CONTENT
"${section}
    .balign 16
    .global vlv_data_${name}
${hide_start}vlv_data_${name}:
    .incbin \"${f}\"
    .global vlv_data_${name}_end
${hide_end}vlv_data_${name}_end:
    .byte 0
${stack_note}")
    set_source_files_properties("${out}" PROPERTIES OBJECT_DEPENDS "${f}")
    list(APPEND outs "${out}")
    string(APPEND decls "extern const unsigned char vlv_data_${name}[];\nextern const unsigned char vlv_data_${name}_end[];\n")
  endforeach()
  string(APPEND decls "}\n")
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/embedded/embedded_data.h" CONTENT "${decls}")
  set(${out_sources} ${outs} PARENT_SCOPE)
endfunction()
