# What `cmake --install` puts under the prefix, and the Debian package (`cpack -G DEB`).
include(GNUInstallDirs)

install(TARGETS mazewalk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

configure_file(${PROJECT_SOURCE_DIR}/docs/mazewalk.1 ${PROJECT_BINARY_DIR}/mazewalk.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/mazewalk.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Shell completion, where each shell looks under the prefix.
install(FILES ${PROJECT_SOURCE_DIR}/completions/mazewalk.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME mazewalk)
install(FILES ${PROJECT_SOURCE_DIR}/completions/_mazewalk
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
install(FILES ${PROJECT_SOURCE_DIR}/completions/mazewalk.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

set(CPACK_PACKAGE_NAME mazewalk)
set(CPACK_PACKAGE_VENDOR "the mazewalk developers")
set(CPACK_PACKAGE_CONTACT "mazewalk developers <mazewalk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated pixel maze on a virtual PC of the DOS era")
set(CPACK_PACKAGE_DESCRIPTION "mazewalk grows an animated random maze, one pixel at a time, \
in 320x200 pixels and 16 colours, on a virtual PC of its own, in the terminal (sixel, kitty \
graphics, iTerm2 inline images or character cells) or in a window, until a key is pressed.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The shared libraries it links decide its dependencies (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window draws text with the console's VGA fonts (it falls back to an 8x8 font).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-setup-linux")
set(CPACK_GENERATOR DEB)
include(CPack)
