# Each source folder is one library that names only the libraries below it.
# Sources include headers as "folder/file.h"; a library's include root holds
# only its own folder (as a link into the source tree), and it sees the roots
# of the layers it links, so an include that reaches up fails to compile.

# Makes root/folder a link to the source folder.
function(velvora_include_root root folder)
  file(MAKE_DIRECTORY "${root}")
  if(NOT IS_SYMLINK "${root}/${folder}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
  endif()
endfunction()

# Window-system seams are files named *_linux.cpp, *_windows.cpp or
# *_macos.cpp; a build keeps only its own platform's.
set(VELVORA_PLATFORM_SUFFIX linux)
if(WIN32)
  set(VELVORA_PLATFORM_SUFFIX windows)
elseif(APPLE)
  set(VELVORA_PLATFORM_SUFFIX macos)
endif()

function(velvora_drop_other_platforms list_var)
  set(kept "")
  foreach(file ${${list_var}})
    if(file MATCHES "_(linux|windows|macos)\\.cpp$" AND NOT file MATCHES "_${VELVORA_PLATFORM_SUFFIX}\\.cpp$")
      continue()
    endif()
    list(APPEND kept "${file}")
  endforeach()
  set(${list_var} ${kept} PARENT_SCOPE)
endfunction()

# velvora_layer(folder [NAME target] [OBJECT] [ONLY files...] [EXCLUDE files...] [LINKS libs...])
# Builds folder/*.cpp (or just ONLY) and the folder's embedded shader sources
# into velvora_<folder> (or NAME).
function(velvora_layer folder)
  cmake_parse_arguments(LAYER "OBJECT" "NAME" "ONLY;EXCLUDE;LINKS" ${ARGN})
  set(target velvora_${folder})
  if(LAYER_NAME)
    set(target ${LAYER_NAME})
  endif()
  if(LAYER_ONLY)
    list(TRANSFORM LAYER_ONLY PREPEND "${CMAKE_SOURCE_DIR}/${folder}/" OUTPUT_VARIABLE sources)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
    velvora_drop_other_platforms(sources)
    foreach(excluded ${LAYER_EXCLUDE})
      list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/${folder}/${excluded}")
    endforeach()
    list(APPEND sources ${VELVORA_GLSL_${folder}})
  endif()
  if(LAYER_OBJECT)
    add_library(${target} OBJECT ${sources})
  else()
    add_library(${target} STATIC ${sources})
  endif()

  set(root "${CMAKE_BINARY_DIR}/layers/${folder}")
  velvora_include_root("${root}" ${folder})
  target_include_directories(${target} PUBLIC "${root}" "${CMAKE_BINARY_DIR}/embedded")
  target_compile_options(${target} PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
  target_link_libraries(${target} PUBLIC ${LAYER_LINKS})
endfunction()

# An include root holding just the named files ("folder/file.h"), for a
# program that may see only those headers of the effect.
function(velvora_include_view target)
  set(root "${CMAKE_BINARY_DIR}/views/${target}")
  foreach(file ${ARGN})
    get_filename_component(dir "${root}/${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    if(NOT IS_SYMLINK "${root}/${file}")
      file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${file}" "${root}/${file}" SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE "${root}")
endfunction()
