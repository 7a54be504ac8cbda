# The portable form: `cmake --install` makes a self-contained AppFolder: the program, its
# pictures beside it, and a desktop entry with its icon for the desktop's menus. The program
# keeps options.dat and playlist.dat beside itself.
install(CODE "
  if(CMAKE_INSTALL_PREFIX MATCHES \"^/usr(/local)?/?$\")
    message(WARNING \"The portable form puts an AppFolder at \${CMAKE_INSTALL_PREFIX}: the \"
                    \"program and its pictures side by side. For the standard layout build \"
                    \"with -DQUAVERO_INSTALLED=ON (scripts/make-deb.sh makes its package).\")
  endif()
")
install(TARGETS quavero RUNTIME DESTINATION .)
install(TARGETS quavero_gstreamer LIBRARY DESTINATION .)
install(FILES ${QUAVERO_ASSETS} DESTINATION .)
install(FILES assets/builtin/quavero.png DESTINATION share/icons/hicolor/256x256/apps)
install(FILES assets/quavero.svg DESTINATION share/icons/hicolor/scalable/apps)
# Its Exec names the program where it will run, quoted for folders with spaces; the file goes
# below DESTDIR when one is given, as every other installed file does.
install(CODE "
  set(QUAVERO_EXEC \"\\\"\${CMAKE_INSTALL_PREFIX}/quavero\\\"\")
  set(QUAVERO_MIME_TYPES \"${QUAVERO_MIME_TYPES}\")
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/quavero.desktop\")
  configure_file(\"${CMAKE_SOURCE_DIR}/assets/quavero.desktop.in\" \"\${entry}\" @ONLY)
  message(STATUS \"Installing: \${entry}\")
")
