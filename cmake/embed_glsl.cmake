# Turns one shader source file into a C++ translation unit holding its text.
# Called at build time: cmake -DIN=file.glsl -DOUT=file.cpp -DSYMBOL=name -P embed_glsl.cmake
file(READ "${IN}" text)
set(content "// Generated from ${IN}; edit the .glsl file, not this one.\nnamespace glsl {\nextern const char ${SYMBOL}[];\nconst char ${SYMBOL}[] = R\"GLSL_TEXT(${text})GLSL_TEXT\";\n}\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${content}")
