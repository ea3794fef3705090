# Installing the front panel on Linux (cmake --install, GNU directory layout): the program
# (tqr350, and the panel program it becomes for the window, in libexec/tqr350/), its pictures and fonts with their licences, a desktop entry, hicolor icons, AppStream
# metadata, a manual page and the Debian documentation, the logger service with its defaults
# file; and the Debian package made of them with CPack (scripts/package.sh).
set(TQR350_APP_ID "com.veltranelabs.tqr350" CACHE STRING "Desktop and AppStream id, also the icon's name")
set(TQR350_PACKAGE_MAINTAINER "TQR350 front panel maintainers <maintainers@users.noreply.c-seed-7f234635.example>"
    CACHE STRING "Maintainer of the Debian package: name <address>")
set(TQR350_PROJECT_LICENSE "LicenseRef-proprietary" CACHE STRING "SPDX expression of the program's licence")
set(TQR350_RELEASE_DATE "2026-12-15")
set(TQR350_RELEASE_TIME "Tue, 15 Dec 2026 12:00:00 +0000")

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(staged ${PROJECT_BINARY_DIR}/packaging)
file(READ ${PROJECT_SOURCE_DIR}/fonts/LICENSE-DejaVu.txt TQR350_DEJAVU_LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/fonts/LICENSE-7segment.txt TQR350_7SEGMENT_LICENSE)
configure_file(${packaging}/linux/tqr350.desktop.in ${staged}/${TQR350_APP_ID}.desktop @ONLY)
configure_file(${packaging}/linux/tqr350.metainfo.xml.in ${staged}/${TQR350_APP_ID}.metainfo.xml @ONLY)
configure_file(${packaging}/linux/tqr350.1.in ${staged}/tqr350.1 @ONLY)
configure_file(${packaging}/linux/changelog.in ${staged}/changelog @ONLY)
configure_file(${packaging}/linux/copyright.in ${staged}/copyright @ONLY)

# Manual page and changelog are installed compressed, without a time stamp in the gzip header.
find_program(TQR350_GZIP gzip REQUIRED)
foreach(file tqr350.1 changelog)
  execute_process(COMMAND ${TQR350_GZIP} -9nc ${staged}/${file} OUTPUT_FILE ${staged}/${file}.gz
                  RESULT_VARIABLE gzip_status)
  if(NOT gzip_status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${staged}/${file}")
  endif()
endforeach()

install(TARGETS tqr350 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tqr350-panel RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tqr350)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/medias ${PROJECT_SOURCE_DIR}/fonts DESTINATION ${CMAKE_INSTALL_DATADIR}/tqr350)
install(FILES ${staged}/${TQR350_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${staged}/${TQR350_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${packaging}/icons/tqr350_${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${TQR350_APP_ID}.png)
endforeach()
install(FILES ${staged}/tqr350.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${staged}/copyright ${staged}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The windowless logger as a systemd template unit (tqr350-logger@PORT), and its options in
# /etc/default/tqr350-logger, its settings for every port in /etc/tqr350/tqr350.toml. The unit
# runs /usr/bin/tqr350: it is meant for the /usr prefix of the package. The two files go to /etc
# for that prefix (decided at install time: CPack installs with the prefix /usr), and below any
# other prefix to PREFIX/etc.
install(FILES ${packaging}/tqr350-logger@.service DESTINATION lib/systemd/system)
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(tqr350_etc_dir /etc)
  else()
    set(tqr350_etc_dir \"\${CMAKE_INSTALL_PREFIX}/etc\")
  endif()
  file(INSTALL DESTINATION \"\${tqr350_etc_dir}/default\" TYPE FILE RENAME tqr350-logger
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
       FILES \"${packaging}/linux/tqr350-logger.default\")
  # The service's settings for every port: no secret in it, readable by the service's user.
  file(INSTALL DESTINATION \"\${tqr350_etc_dir}/tqr350\" TYPE FILE RENAME tqr350.toml
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
       FILES \"${packaging}/linux/tqr350-logger.toml\")
")
# The defaults file may hold the broker's password: 0640 root:root (systemd reads it as root
# for the service). dpkg keeps a changed /etc/default/tqr350-logger through upgrades (it is a
# conffile) with its mode; postinst takes away the others' access an older copy gave.
file(WRITE ${staged}/conffiles "/etc/default/tqr350-logger\n/etc/tqr350/tqr350.toml\n")
install(FILES ${packaging}/linux/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tqr350)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${staged}/conffiles ${packaging}/linux/postinst)

# The Debian package: dependencies from the binary (dpkg-shlibdeps), stripped, root's files.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tqr350)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "front panel for the TQR350 four-channel voltmeter")
set(CPACK_PACKAGE_DESCRIPTION
    "A window with a picture of the front panel of the Veltrane Labs TQR350, a
four-channel measuring instrument attached through a serial port. Pick the
port the instrument is on, connect, and the seven-segment readout shows the
four channel voltages it sends. The panel is worked with the mouse and only
listens: it never sends anything to the instrument.

The user needs access to the serial port: on Debian, membership of the
dialout group.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TQR350_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
# Packaging builds only what it installs (scripts/package.sh builds the program first), not
# every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
