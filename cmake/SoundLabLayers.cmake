# SPDX-License-Identifier: GPL-3.0-or-later
# Layering: every library sees, besides the standard and third-party headers,
# only its own folder's headers and those of the libraries it links. Each
# library gets an include folder of its own in the build tree that holds links
# to the headers of its source folders, laid out as from the project root
# ("platform/gdi/CDC.h"); linking a library passes its include folder on. An
# include that runs against the layers (the drawing code reaching into the
# window code, the program reaching the test-only sound card) then fails to
# compile with "No such file or directory".

# soundlab_headers(<target> <PUBLIC|INTERFACE> <folder> ...)
# Gives <target> an include folder with links to the headers directly in each
# <folder> (relative to the project root; subfolders are not included).
function(soundlab_headers target scope)
  set(view ${CMAKE_BINARY_DIR}/include/${target})
  foreach(folder ${ARGN})
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    file(MAKE_DIRECTORY ${view}/${folder})
    foreach(h ${headers})
      get_filename_component(name ${h} NAME)
      file(CREATE_LINK ${h} ${view}/${folder}/${name} SYMBOLIC)
    endforeach()
  endforeach()
  target_include_directories(${target} ${scope} ${view})
endfunction()
