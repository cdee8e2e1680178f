# What `cmake --install` puts under the prefix, and the Debian package (`cpack -G DEB`).
# mazewalk is a toy: it goes where games go (bin/games, man page section 6), and the
# package's section says so.
include(GNUInstallDirs)

set(MAZEWALK_INSTALL_BINDIR games CACHE STRING "Where under the prefix the program goes")
# The package's maintainer, and the name in its changelog: by default the one Debian's tools
# take (DEBFULLNAME and DEBEMAIL), else the source tree's git identity.
if(NOT DEFINED CACHE{MAZEWALK_MAINTAINER})
  set(maintainer "")
  if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
    set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    execute_process(COMMAND git config user.name WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE gitName OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND git config user.email WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE gitEmail OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(gitName AND gitEmail)
      set(maintainer "${gitName} <${gitEmail}>")
    endif()
  endif()
  if(NOT maintainer)
    set(maintainer "The mazewalk authors <authors@mazewalk.example.org>")
  endif()
  set(MAZEWALK_MAINTAINER "${maintainer}" CACHE STRING
      "The Debian package's maintainer, as: Name <address>")
endif()
# Where the project lives: the AppStream metainfo's home page and screenshot.
set(MAZEWALK_HOMEPAGE "https://mazewalk.example.org/" CACHE STRING "The project's home page")
set(MAZEWALK_SCREENSHOT "${MAZEWALK_HOMEPAGE}docs/window.png" CACHE STRING
    "The address of the screenshot in the AppStream metainfo")

install(TARGETS mazewalk RUNTIME DESTINATION ${MAZEWALK_INSTALL_BINDIR})

# The manual page and the package's changelog, compressed as Debian wants them (gzip -9n:
# no name nor time in the header, so the same source gives the same bytes).
set(packaging ${PROJECT_BINARY_DIR}/packaging)
function(mazewalk_gzip source target)
  execute_process(COMMAND gzip -9n -c ${source} OUTPUT_FILE ${target} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${source}: ${result}")
  endif()
endfunction()
configure_file(${PROJECT_SOURCE_DIR}/docs/mazewalk.6 ${packaging}/mazewalk.6 @ONLY)
mazewalk_gzip(${packaging}/mazewalk.6 ${packaging}/mazewalk.6.gz)
install(FILES ${packaging}/mazewalk.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# Shell completion, where each shell looks under the prefix.
install(FILES ${PROJECT_SOURCE_DIR}/completions/mazewalk.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME mazewalk)
# zsh: Debian's reads packages' completions from /usr/share/zsh/vendor-completions and the
# local ones from /usr/local/share/zsh/site-functions; the prefix is known only when it
# installs (cpack installs under /usr whatever the build was configured with).
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(zshCompletions vendor-completions)
  else()
    set(zshCompletions site-functions)
  endif()
  file(INSTALL \"${PROJECT_SOURCE_DIR}/completions/_mazewalk\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/\${zshCompletions}\")")
install(FILES ${PROJECT_SOURCE_DIR}/completions/mazewalk.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# The desktop: a launcher entry, its icon at the usual sizes, the AppStream metainfo.
set(MAZEWALK_APP_ID org.mazewalk.mazewalk)

configure_file(${PROJECT_SOURCE_DIR}/data/${MAZEWALK_APP_ID}.desktop.in
               ${packaging}/${MAZEWALK_APP_ID}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/data/${MAZEWALK_APP_ID}.metainfo.xml.in
               ${packaging}/${MAZEWALK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${packaging}/${MAZEWALK_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/${MAZEWALK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The xscreensaver hack: the program under its name in xscreensaver's hacks directory (a
# link), and its settings file where xscreensaver-settings reads them. Both directories are
# under the prefix: with /usr they are Debian's.
option(MAZEWALK_XSCREENSAVER "Install mazewalk as an xscreensaver hack" OFF)
set(MAZEWALK_XSCREENSAVER_HACKDIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver CACHE STRING
    "xscreensaver's hacks directory, under the prefix")
set(MAZEWALK_XSCREENSAVER_CONFIGDIR ${CMAKE_INSTALL_DATADIR}/xscreensaver/config CACHE STRING
    "xscreensaver's directory of the hacks' settings files, under the prefix")
if(MAZEWALK_XSCREENSAVER)
  file(RELATIVE_PATH hackTarget /${MAZEWALK_XSCREENSAVER_HACKDIR}
       /${MAZEWALK_INSTALL_BINDIR}/mazewalk)
  file(MAKE_DIRECTORY ${packaging}/hack)
  file(CREATE_LINK ${hackTarget} ${packaging}/hack/mazewalk SYMBOLIC)
  install(FILES ${packaging}/hack/mazewalk DESTINATION ${MAZEWALK_XSCREENSAVER_HACKDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/data/mazewalk.xml
          DESTINATION ${MAZEWALK_XSCREENSAVER_CONFIGDIR})
endif()

# The package's own documents: the licence in Debian's copyright format, the changelog.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) ([^\n]*)\n\n" "" licenseText "${license}")
set(licenseHolder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n\n" "\n.\n" licenseText "${licenseText}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" licenseText " ${licenseText}")
file(WRITE ${packaging}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: mazewalk\n\n"
     "Files: *\nCopyright: ${licenseHolder}\nLicense: Expat\n${licenseText}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${packaging}/changelog @ONLY)
mazewalk_gzip(${packaging}/changelog ${packaging}/changelog.gz)
install(FILES ${packaging}/copyright ${packaging}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME mazewalk)
set(CPACK_PACKAGE_VENDOR "The mazewalk authors")
set(CPACK_PACKAGE_CONTACT "${MAZEWALK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MAZEWALK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated pixel maze on a virtual PC of the DOS era")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "mazewalk grows an animated random maze, one pixel at a time, in 320x200
pixels and 16 colours, on a virtual PC of its own, until a key is pressed;
then the screen comes back as it was.
.
It shows the maze in the terminal (sixel, kitty graphics, iTerm2 inline
images or character cells), in a window of its own, or as an xscreensaver
hack. A run on its virtual clock is the same run on every machine.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The shared libraries it links decide its dependencies (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
# SDL is opened only for --display window (not linked, so dpkg-shlibdeps does not see it):
# installed by default with the package, but the terminal runs without it. The window draws
# text with the console's VGA fonts, and falls back to an 8x8 font of its own without them.
# On Wayland SDL draws the window through OpenGL (EGL, and libgl1 brings Mesa's drivers),
# which its package leaves out; where the compositor draws no title bars (GNOME's), SDL has
# libdecor draw them, and libdecor needs a plugin for that.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libsdl2-2.0-0 (>= 2.0.5), console-setup-linux, libegl1, libgl1, libdecor-0-plugin-1-cairo | libdecor-0-plugin-1")
set(CPACK_GENERATOR DEB)
# A reproducible package: cpack dates every file of both archives by SOURCE_DATE_EPOCH. Where
# the environment gives none, the time of the commit the build was configured from (the
# one `--version` names), else of the project's newest file.
execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE commitTime OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE gitResult)
if(NOT gitResult EQUAL 0 OR NOT commitTime)
  file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt commitTime %s UTC)
endif()
file(WRITE ${packaging}/cpack_project.cmake
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
     "  set(ENV{SOURCE_DATE_EPOCH} ${commitTime})\n"
     "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${packaging}/cpack_project.cmake)
include(CPack)
