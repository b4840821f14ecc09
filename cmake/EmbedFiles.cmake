# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a C++ source that holds files as byte arrays, so that the program
# carries its pictures wherever it runs. Run as a script at build time:
#   cmake -DOUT=<file.cpp> -DHEADER=<include> -DNAMES=<n1;n2> -DFILES=<f1;f2> -P EmbedFiles.cmake
# For each name N it defines `const unsigned char N[]` and
# `const std::size_t N##Size`, declared in HEADER.
list(LENGTH NAMES count)
list(LENGTH FILES fcount)
if(NOT count EQUAL fcount)
  message(FATAL_ERROR "EmbedFiles: ${count} names for ${fcount} files")
endif()
set(text "// Generated from the files in res/ at build time; do not edit.\n#include \"${HEADER}\"\n")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET NAMES ${i} name)
  list(GET FILES ${i} file)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
                       bytes "${bytes}")
  string(APPEND text "\nconst unsigned char ${name}[] = {\n    ${bytes}\n};\n")
  string(APPEND text "const std::size_t ${name}Size = sizeof(${name});\n")
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
