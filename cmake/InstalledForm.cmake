# The installed form: the standard layout of GNUInstallDirs, and the Debian package (CPack).
# The program finds its pictures in share/quavero/ from bin/ and keeps options.dat and
# playlist.dat in the user's configuration folder.
file(RELATIVE_PATH QUAVERO_PICTURES_FROM_PROGRAM "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/quavero")
# Its playback module lies in a folder of its own below lib/ (the multiarch one on Debian).
set(QUAVERO_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/quavero)
file(RELATIVE_PATH QUAVERO_MODULES_FROM_PROGRAM "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_PREFIX}/${QUAVERO_MODULE_DIR}")
set_property(SOURCE src/core/ProgramFolders.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             QUAVERO_INSTALLED=1
             QUAVERO_PICTURES_FROM_PROGRAM="${QUAVERO_PICTURES_FROM_PROGRAM}"
             QUAVERO_MODULES_FROM_PROGRAM="${QUAVERO_MODULES_FROM_PROGRAM}")

if(QUAVERO_TESTS)
  message(WARNING "The end-to-end tests run the program from its own folder, as the portable "
                  "form does; build them with QUAVERO_INSTALLED=OFF.")
endif()

set(QUAVERO_DATA ${CMAKE_INSTALL_DATADIR})
set(QUAVERO_ICONS ${QUAVERO_DATA}/icons/hicolor)
install(TARGETS quavero RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quavero_gstreamer LIBRARY DESTINATION ${QUAVERO_MODULE_DIR})
install(FILES ${QUAVERO_ASSETS} DESTINATION ${QUAVERO_DATA}/quavero)
install(FILES assets/builtin/quavero-48.png DESTINATION ${QUAVERO_ICONS}/48x48/apps
        RENAME quavero.png)
install(FILES assets/builtin/quavero.png DESTINATION ${QUAVERO_ICONS}/256x256/apps)
install(FILES assets/quavero.svg DESTINATION ${QUAVERO_ICONS}/scalable/apps)

# The desktop finds the program on PATH; %U hands it the files and addresses opened with it.
set(QUAVERO_EXEC quavero)
configure_file(assets/quavero.desktop.in quavero.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/quavero.desktop DESTINATION ${QUAVERO_DATA}/applications)
configure_file(packaging/quavero.metainfo.xml.in quavero.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/quavero.metainfo.xml DESTINATION ${QUAVERO_DATA}/metainfo)

# Debian's documentation files: the copyright, and the changelog and manual page compressed
# as Debian keeps them (gzip -n: no name or time stamp, so the bytes repeat).
set(QUAVERO_DOC ${QUAVERO_DATA}/doc/quavero)
foreach(doc changelog quavero.1)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS packaging/${doc})
  execute_process(COMMAND gzip -n -9 -c ${CMAKE_SOURCE_DIR}/packaging/${doc}
                  OUTPUT_FILE ${CMAKE_BINARY_DIR}/${doc}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${QUAVERO_DOC})
install(FILES ${CMAKE_BINARY_DIR}/quavero.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quavero)
set(CPACK_PACKAGE_VENDOR "The Quavero developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small audio player with a playlist and lyrics")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Quavero plays one audio file at a time (MP3, WAVE, WMA, MIDI, FLAC, Ogg
Vorbis, Opus and AAC) and shows its path, duration and position. It plays,
pauses, stops and repeats, and changes volume, balance, mute and speed.
.
Beside the player it keeps a playlist that advances by itself at the end of a
track, shows, edits and prints the lyrics of the open track, and changes the
look of its window with colour schemes and button styles.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quavero developers <${BugReportAddress}>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries it links come from dpkg-shlibdeps; what it loads at run time is named here:
# GStreamer's plugins for the formats and the sound output, the General MIDI soundfont, and
# Qt's platform plugins (X11; Wayland recommended).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, \
gstreamer1.0-plugins-ugly, gstreamer1.0-plugins-bad, gstreamer1.0-libav, \
gstreamer1.0-pulseaudio | gstreamer1.0-alsa, fluid-soundfont-gm, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
