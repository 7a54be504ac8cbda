# The media formats, from src/context/MediaFormats.table, when the build is configured: the
# media dialog's filter and each extension's MIME types as a source of the context
# (QUAVERO_MEDIA_FORMATS_SOURCE), the MIME types for the desktop entry (QUAVERO_MIME_TYPES,
# "a;b;") and for the AppStream file (QUAVERO_APPSTREAM_MEDIATYPES); those two also name the
# playlist files' types of src/context/PlaylistFormats.table, which the dialog does not offer. A
# table that breaks its own rules stops the configuration.
function(quavero_media_formats root)
  set(table ${root}/src/context/MediaFormats.table)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(STRINGS ${table} lines)

  set(rows)
  set(every_extension)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    if(NOT line MATCHES "^([^|]+)\\|([^|]+)\\|([^|]*)$")
      message(FATAL_ERROR "${table}: not three columns: ${line}")
    endif()
    string(STRIP "${CMAKE_MATCH_1}" name)
    string(STRIP "${CMAKE_MATCH_2}" extensions)
    string(STRIP "${CMAKE_MATCH_3}" types)
    string(REGEX REPLACE "[ \t]+" ";" extensions "${extensions}")
    string(REGEX REPLACE "[ \t]+" ";" types "${types}")
    list(LENGTH rows index)
    list(APPEND rows ${index})
    set(name_${index} "${name}")
    set(extensions_${index} "${extensions}")
    set(types_${index} "${types}")
    if(types)
      foreach(extension IN LISTS extensions)
        if(NOT extension MATCHES "^[a-z0-9]+$")
          message(FATAL_ERROR "${table}: ${name}: an extension is lower-case letters and digits")
        endif()
        if(DEFINED types_of_${extension})
          message(FATAL_ERROR "${table}: ${extension} has its MIME types twice")
        endif()
        set(types_of_${extension} "${types}")
        list(APPEND every_extension ${extension})
      endforeach()
    endif()
  endforeach()

  # The filter: "Name \"*.a, *.b\"|*.a;*.b|…".
  set(filter)
  set(extension_rows)
  foreach(index IN LISTS rows)
    set(extensions "${extensions_${index}}")
    if(extensions STREQUAL "*")
      set(extensions "${every_extension}")
    endif()
    foreach(extension IN LISTS extensions)
      if(NOT DEFINED types_of_${extension})
        message(FATAL_ERROR "${table}: ${name_${index}}: ${extension} has no MIME types")
      endif()
    endforeach()
    list(TRANSFORM extensions PREPEND "*." OUTPUT_VARIABLE patterns)
    list(JOIN patterns ", " shown)
    list(JOIN patterns ";" matched)
    if(filter)
      string(APPEND filter "|")
    endif()
    string(APPEND filter "${name_${index}} \\\"${shown}\\\"|${matched}")
  endforeach()

  set(QUAVERO_MIME_TYPES)
  set(QUAVERO_APPSTREAM_MEDIATYPES)
  set(all_types)
  foreach(extension IN LISTS every_extension)
    list(JOIN types_of_${extension} " " joined)
    string(APPEND extension_rows "        {\"${extension}\", \"${joined}\"},\n")
    foreach(type IN LISTS types_of_${extension})
      if(NOT type IN_LIST all_types)
        list(APPEND all_types ${type})
        string(APPEND QUAVERO_MIME_TYPES "${type};")
        string(APPEND QUAVERO_APPSTREAM_MEDIATYPES "\n    <mediatype>${type}</mediatype>")
      endif()
    endforeach()
  endforeach()

  # The playlist files' types follow, in the desktop entry and the AppStream file only.
  set(playlists ${root}/src/context/PlaylistFormats.table)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${playlists})
  file(STRINGS ${playlists} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    if(NOT line MATCHES "^[^|]+\\|([^|]+)$")
      message(FATAL_ERROR "${playlists}: not two columns: ${line}")
    endif()
    string(STRIP "${CMAKE_MATCH_1}" types)
    string(REGEX REPLACE "[ \t]+" ";" types "${types}")
    foreach(type IN LISTS types)
      if(type IN_LIST all_types)
        message(FATAL_ERROR "${playlists}: ${type} is a media format's type too")
      endif()
      list(APPEND all_types ${type})
      string(APPEND QUAVERO_MIME_TYPES "${type};")
      string(APPEND QUAVERO_APPSTREAM_MEDIATYPES "\n    <mediatype>${type}</mediatype>")
    endforeach()
  endforeach()

  set(QUAVERO_MEDIA_FORMATS_SOURCE ${CMAKE_BINARY_DIR}/generated/MediaFormatTable.cpp)
  file(CONFIGURE OUTPUT ${QUAVERO_MEDIA_FORMATS_SOURCE} @ONLY CONTENT
"// Made from src/context/MediaFormats.table by cmake/MediaFormats.cmake; edit the table.

#include \"context/MediaFormats.h\"

namespace quavero {

const char* const kMediaFilter = \"${filter}\";

const std::vector<MediaTypesOfExtension>& MediaFormatTable() {
    static const std::vector<MediaTypesOfExtension> rows = {
${extension_rows}    };
    return rows;
}

}  // namespace quavero
")
  set(QUAVERO_MEDIA_FORMATS_SOURCE ${QUAVERO_MEDIA_FORMATS_SOURCE} PARENT_SCOPE)
  set(QUAVERO_MIME_TYPES "${QUAVERO_MIME_TYPES}" PARENT_SCOPE)
  set(QUAVERO_APPSTREAM_MEDIATYPES "${QUAVERO_APPSTREAM_MEDIATYPES}" PARENT_SCOPE)
endfunction()
quavero_media_formats(${CMAKE_CURRENT_LIST_DIR}/..)
