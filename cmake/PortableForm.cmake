# The portable form: `cmake --install` makes a self-contained AppFolder: the program, its
# pictures beside it, and a desktop entry with its icon for the desktop's menus. The program
# keeps options.dat and playlist.dat beside itself.
install(TARGETS quavero RUNTIME DESTINATION .)
install(FILES ${QUAVERO_ASSETS} DESTINATION .)
install(FILES assets/builtin/quavero.png DESTINATION share/icons/hicolor/256x256/apps)
install(FILES assets/quavero.svg DESTINATION share/icons/hicolor/scalable/apps)
# Its Exec names the program where it was installed, quoted for folders with spaces.
install(CODE "
  set(QUAVERO_EXEC \"\\\"\${CMAKE_INSTALL_PREFIX}/quavero\\\"\")
  configure_file(\"${CMAKE_SOURCE_DIR}/assets/quavero.desktop.in\"
                 \"\${CMAKE_INSTALL_PREFIX}/share/applications/quavero.desktop\" @ONLY)
  message(STATUS \"Installing: \${CMAKE_INSTALL_PREFIX}/share/applications/quavero.desktop\")
")
