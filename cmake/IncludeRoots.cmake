# Include roots per target. A header is included by its folder, "player/Transport.h"; each
# target gets a root of its own in the build folder that holds a link named after its folder
# (player -> src/player), and it hands that root on to the targets that link it. src/ itself
# is on no include path, so a folder resolves only in a target that links its owner.

set(QUAVERO_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)

# quavero_include_root(<target> <PUBLIC|INTERFACE|PRIVATE> <folder> [HEADERS <name>...])
# Gives <target> the root that holds src/<folder>; with HEADERS, only those headers of it.
function(quavero_include_root target scope folder)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "" "" "HEADERS")
  set(root ${QUAVERO_INCLUDE_ROOTS}/${target})
  set(link ${root}/${folder})
  # A link from an earlier run goes, never what it points to.
  if(IS_SYMLINK ${link})
    file(REMOVE ${link})
  else()
    file(REMOVE_RECURSE ${link})
  endif()
  if(ARG_HEADERS)
    file(MAKE_DIRECTORY ${link})
    foreach(header ${ARG_HEADERS})
      if(NOT EXISTS ${CMAKE_SOURCE_DIR}/src/${folder}/${header})
        message(FATAL_ERROR "${target}: no header src/${folder}/${header}")
      endif()
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder}/${header} ${link}/${header} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${link} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# quavero_layer(<target> <folder> [EXTRA_GLOBS <pattern>...])
# A static library of src/<folder>/*.cpp (a new file there joins it by itself) with the
# include root of that folder.
function(quavero_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "EXTRA_GLOBS")
  set(patterns ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(pattern ${ARG_EXTRA_GLOBS})
    list(APPEND patterns ${CMAKE_SOURCE_DIR}/src/${folder}/${pattern})
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  add_library(${target} STATIC ${sources})
  quavero_include_root(${target} PUBLIC ${folder})
endfunction()
