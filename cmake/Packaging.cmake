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
set(CPACK_PACKAGE_DESCRIPTION "Turns the PC's sound card into an instrument for electronics hobbyists: a sine
generator (1 to 24000 Hz) on the output, an oscilloscope view and a spectrum analyser with a peak
read-out on the input, recording of the input to a scratch file and playing it back.")
set(CPACK_PACKAGE_CONTACT "soundlab@localhost")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries come from the binary's own needs; the fonts carry the
# Chinese texts and the sound server is what the program plays through.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pipewire-pulse | pulseaudio")
include(CPack)
