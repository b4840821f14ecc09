# Installing and packaging: the program, its desktop entry and its icon where
# a Linux desktop looks for them; `cpack -G DEB` makes a Debian package.
include(GNUInstallDirs)
install(TARGETS soundlab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/res/soundlab.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/res/icon128.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
        RENAME soundlab.png)

set(CPACK_PACKAGE_NAME soundlab)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_VENDOR "Sound-card lab developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sound-card laboratory: sine generator, oscilloscope and spectrum analyser")
# Kept to lines under 80 columns: the package managers show it as written.
set(CPACK_PACKAGE_DESCRIPTION "Turns the PC's sound card into an instrument for electronics hobbyists:
a sine generator (1 to 24000 Hz) on the output, an oscilloscope view and a
spectrum analyser with a peak read-out on the input, recording of the input
to a scratch file and playing it back.")
set(CPACK_PACKAGE_CONTACT "soundlab@localhost")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_VENDOR} <${CPACK_PACKAGE_CONTACT}>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries come from the binary's own needs (dpkg-shlibdeps, part of
# dpkg-dev); the fonts carry the Chinese texts and the sound server is what
# the program plays through.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk, fonts-dejavu-core")
find_program(SOUNDLAB_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT SOUNDLAB_DPKG_SHLIBDEPS)
  # Without it the package would name no libraries at all and install a
  # program that cannot start; name them by hand (as Debian 12 calls them).
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6widgets6, libqt6gui6, libqt6core6, libpulse0")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pipewire-pulse | pulseaudio")
include(CPack)
