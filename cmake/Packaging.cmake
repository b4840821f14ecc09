# SPDX-License-Identifier: GPL-3.0-or-later
# Installing and packaging: the program, its desktop entry, its icon and its
# manual page where a Linux desktop looks for them; `cpack -G DEB` makes a
# Debian package, which also carries the licence (copyright) and the
# changelog.
include(GNUInstallDirs)
install(TARGETS soundlab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/res/soundlab.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/res/icon128.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
        RENAME soundlab.png)

# The package's version carries a Debian revision, so that its changelog is
# the Debian one (changelog.Debian.gz); the changelog's latest entry must name
# that version.
set(SOUNDLAB_DEBIAN_REVISION 1)
set(SOUNDLAB_DEBIAN_VERSION ${PROJECT_VERSION}-${SOUNDLAB_DEBIAN_REVISION})
set(SOUNDLAB_CHANGELOG ${CMAKE_SOURCE_DIR}/cmake/debian/changelog)
file(STRINGS ${SOUNDLAB_CHANGELOG} SOUNDLAB_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT SOUNDLAB_CHANGELOG_TOP MATCHES "^soundlab \\(${SOUNDLAB_DEBIAN_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog does not start with an entry for ${SOUNDLAB_DEBIAN_VERSION} "
                      "(the project's version and SOUNDLAB_DEBIAN_REVISION): add one")
endif()

# The manual page and the changelog go in compressed, as Debian has them:
# gzip -9n, which leaves out the name and time stamp so that the same text
# always gives the same file.
find_program(SOUNDLAB_GZIP gzip REQUIRED)
configure_file(${CMAKE_SOURCE_DIR}/docs/soundlab.1 ${CMAKE_BINARY_DIR}/soundlab.1 @ONLY)
set(soundlab_man_gz ${CMAKE_BINARY_DIR}/soundlab.1.gz)
set(soundlab_changelog_gz ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${soundlab_man_gz}
  COMMAND ${SOUNDLAB_GZIP} -9n -c ${CMAKE_BINARY_DIR}/soundlab.1 > ${soundlab_man_gz}
  DEPENDS ${CMAKE_BINARY_DIR}/soundlab.1
  COMMENT "Compressing the manual page")
add_custom_command(OUTPUT ${soundlab_changelog_gz}
  COMMAND ${SOUNDLAB_GZIP} -9n -c ${SOUNDLAB_CHANGELOG} > ${soundlab_changelog_gz}
  DEPENDS ${SOUNDLAB_CHANGELOG}
  COMMENT "Compressing the changelog")
add_custom_target(soundlab_docs ALL DEPENDS ${soundlab_man_gz} ${soundlab_changelog_gz})
install(FILES ${soundlab_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${soundlab_changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/soundlab)

set(CPACK_PACKAGE_NAME soundlab)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SOUNDLAB_DEBIAN_REVISION})
set(CPACK_PACKAGE_VENDOR "Morvel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Morvel, a sound-card laboratory: generator, oscilloscope, analyser")
# Kept to lines under 80 columns: the package managers show it as written.
set(CPACK_PACKAGE_DESCRIPTION "Morvel (the command soundlab) turns the PC's sound card into an instrument
for electronics hobbyists: a sine generator (1 to 24000 Hz) on the output,
an oscilloscope view and a spectrum analyser with a peak read-out on the
input, distortion measurements, recording of the input to a scratch file
and playing it back.")
# An address in a domain reserved never to exist (RFC 2606): the package has
# no mailing address of its own, and lintian rejects one on localhost.
set(CPACK_PACKAGE_CONTACT "morvel@soundlab.invalid")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_VENDOR} <${CPACK_PACKAGE_CONTACT}>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries come from the binary's own needs (dpkg-shlibdeps, part of
# dpkg-dev); the fonts carry the Chinese texts. The sound server is what the
# program plays through, and Qt's translations put its standard dialogs in
# the user's language; without them it runs, in English there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk, fonts-dejavu-core")
find_program(SOUNDLAB_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT SOUNDLAB_DPKG_SHLIBDEPS)
  # Without it the package would name no libraries at all and install a
  # program that cannot start; name them by hand (as Debian 12 calls them).
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
         ", libqt6widgets6, libqt6gui6, libqt6core6, libpulse0, libfftw3-double3, libxcb1")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pipewire-pulse | pulseaudio, qt6-translations-l10n")
include(CPack)
