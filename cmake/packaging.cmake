# The two releases, made with CPack from the install rules:
# - Linux: ringcall_<version>_amd64.deb (cpack -G DEB in a Linux build): the
#   programs, the simulator and the sound pack in /usr/lib/ringcall, launchers
#   /usr/bin/ringcall-<program>, the five desktop entries, and the copyright
#   file and changelog in /usr/share/doc/ringcall.
# - Windows: ringcall-<version>-windows-x64.zip (cpack -G ZIP in the cross
#   build, tools/build-windows.sh): one folder with the five programs, the
#   simulator, the sound pack and the player guide README.txt.
set(CPACK_PACKAGE_NAME ringcall)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ringcall")
set(CPACK_PACKAGE_CONTACT "Ringcall developers <developers@ringcall.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "audio-only boxing games for blind players")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ringcall-${PROJECT_VERSION}-windows-x64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The player guide beside the programs.
  set(guide ${CMAKE_BINARY_DIR}/README.txt)
  add_custom_command(OUTPUT ${guide}
    COMMAND ${CMAKE_COMMAND} -DREADME=${PROJECT_SOURCE_DIR}/README.md -DOUT=${guide}
            -P ${PROJECT_SOURCE_DIR}/cmake/player_guide.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/player_guide.cmake
    COMMENT "Writing the player guide README.txt")
  add_custom_target(player_guide ALL DEPENDS ${guide})
  install(FILES ${guide} DESTINATION .)
else()
  set(CPACK_GENERATOR DEB)
  # Installed into /usr by way of DESTDIR, so that the desktop entries' Exec
  # lines name /usr, not the staging folder.
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_INSTALL_PREFIX /usr)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The SDL2 runtime and the C and C++ libraries, found by dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Reports are spoken through speech-dispatcher (opened at run time) or, where
  # no speech service answers, espeak-ng: neither is needed to start.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "speech-dispatcher | espeak-ng")
  # The copyright file and the changelog, where Debian's policy puts them:
  # /usr/share/doc/ringcall/copyright (machine-readable) and changelog.gz,
  # compressed without a name or time stamp so that a rebuild is byte-identical.
  find_program(RINGCALL_GZIP gzip REQUIRED)
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/ringcall)
  set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${RINGCALL_GZIP} -9nc ${PROJECT_SOURCE_DIR}/CHANGELOG.md > ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    COMMENT "Compressing the changelog for the Debian package")
  add_custom_target(debian_changelog ALL DEPENDS ${changelog})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${changelog} DESTINATION ${doc_dir})
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Five programs in which nothing is drawn: every piece of information is a
recorded sound placed in the stereo field, every decision a key press.
korlu and vennor are career boxing games, draxil teaches their punches and
keys, korlusounds plays their sound effects one by one and duophon tests the
speakers. Start them from the desktop menu or as ringcall-korlu and so on.")
endif()

include(CPack)
