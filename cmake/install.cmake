# What an installation of Tarnwick holds, in one place. `cmake --install`
# installs it; CPack makes the Debian package (Linux) and the portable zip
# (Windows) of it, and the `installer` target of a Windows build packs the
# same files into the NSIS installer (packaging/windows/tarnwick.nsi).
#
# A new program joins TARNWICK_INSTALLED_PROGRAMS (and, on Linux, gets a
# manual page in docs/man/); any other file to ship gets an install() rule
# below with COMPONENT Tarnwick. Both packages and the installer pick it up.
include(GNUInstallDirs)

set(TARNWICK_INSTALLED_PROGRAMS tarnwick tarnwick-convert)
# Manual pages in docs/man/, one per program.
set(TARNWICK_MAN_PAGES tarnwick.1 tarnwick-convert.1)
# The rendered icons in src/app/res/ (scripts/make-icon.sh), by size.
set(TARNWICK_THEME_ICON_SIZES 16 24 32 48 64 128 256)
set(TARNWICK_PACKAGE_MAINTAINER "Tarnwick maintainers <maintainers@users.noreply.c-seed-8a8080bf.example>"
    CACHE STRING "Maintainer named in the Debian package")

if(WIN32)
  # A flat folder: the installer's and the portable zip's.
  set(TARNWICK_INSTALL_BINDIR .)
else()
  set(TARNWICK_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()

foreach(program IN LISTS TARNWICK_INSTALLED_PROGRAMS)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${TARNWICK_INSTALL_BINDIR} COMPONENT Tarnwick)
  else()
    message(STATUS "Not built, so not installed: ${program}")
  endif()
endforeach()

if(NOT WIN32)
  set(linux_dir ${PROJECT_SOURCE_DIR}/packaging/linux)
  set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarnwick)

  # The menu entry, the log families' file types and the icon in the hicolor
  # theme: the desktop lists Tarnwick and offers it for .mlg and .slg files.
  install(FILES ${linux_dir}/tarnwick.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications
          COMPONENT Tarnwick)
  install(FILES ${linux_dir}/tarnwick-mime.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages
          RENAME tarnwick.xml COMPONENT Tarnwick)
  foreach(size IN LISTS TARNWICK_THEME_ICON_SIZES)
    install(FILES ${PROJECT_SOURCE_DIR}/src/app/res/tarnwick-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
            RENAME tarnwick.png COMPONENT Tarnwick)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/src/app/res/tarnwick.svg
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps COMPONENT Tarnwick)

  # The command line's picture module, where it looks for it: lib/tarnwick/
  # beside the programs' folder.
  if(TARGET tarnwick-plot)
    install(TARGETS tarnwick-plot LIBRARY DESTINATION lib/tarnwick COMPONENT Tarnwick)
  endif()

  # The Python module, where Debian's python3 imports it, its type stubs
  # beside it.
  set(TARNWICK_INSTALL_PYTHONDIR lib/python3/dist-packages CACHE STRING
      "Folder of the Python module under the prefix (Debian's python3 imports from lib/python3/dist-packages)")
  if(TARGET tarnwick_python)
    install(TARGETS tarnwick_python LIBRARY DESTINATION ${TARNWICK_INSTALL_PYTHONDIR} COMPONENT Tarnwick)
    install(FILES ${PROJECT_SOURCE_DIR}/src/python/tarnwick.pyi DESTINATION ${TARNWICK_INSTALL_PYTHONDIR}
            COMPONENT Tarnwick)
  else()
    message(STATUS "Not built, so not installed: the Python module")
  endif()

  # Manual pages and the package's changelog, with the version filled in and
  # compressed as Debian wants them.
  find_program(TARNWICK_GZIP gzip REQUIRED)
  string(TIMESTAMP TARNWICK_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(compressed "")
  # The options of the table and the exit statuses come from the program's
  # own table and messages (tools/manpage), filled in at build time.
  foreach(page IN LISTS TARNWICK_MAN_PAGES)
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page} ${CMAKE_BINARY_DIR}/man/${page}.in @ONLY)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}
                       COMMAND tarnwick-man-page ${CMAKE_BINARY_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page}
                       DEPENDS tarnwick-man-page ${CMAKE_BINARY_DIR}/man/${page}.in VERBATIM)
    list(APPEND compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
    string(REGEX REPLACE ".*\\." "" section ${page})
    install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
            COMPONENT Tarnwick)
  endforeach()
  configure_file(${linux_dir}/changelog.in ${CMAKE_BINARY_DIR}/man/changelog @ONLY)
  list(APPEND compressed ${CMAKE_BINARY_DIR}/man/changelog.gz)
  foreach(output IN LISTS compressed)
    string(REGEX REPLACE "\\.gz$" "" input ${output})
    add_custom_command(OUTPUT ${output} COMMAND ${TARNWICK_GZIP} -9nkf ${input} DEPENDS ${input} VERBATIM)
  endforeach()
  add_custom_target(tarnwick_compressed_docs ALL DEPENDS ${compressed})
  install(FILES ${linux_dir}/copyright ${CMAKE_BINARY_DIR}/man/changelog.gz DESTINATION ${doc_dir}
          COMPONENT Tarnwick)
endif()

# Packages, named with the version.
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VENDOR "Tarnwick")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TARNWICK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert oscilloscope captures and instrument logs into CSV files")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarnwick turns the binary files saved by measuring instruments (oscilloscope
waveforms in four layouts, measurement logs, sample logs) into CSV files that
a spreadsheet opens. It brings a small dialog (tarnwick), which the desktop
offers for measurement and sample logs, and a command-line converter
(tarnwick-convert).")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Tarnwick;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(TARNWICK_WINDOWS_PACKAGE tarnwick-${PROJECT_VERSION}-windows-x64)
  set(CPACK_PACKAGE_FILE_NAME ${TARNWICK_WINDOWS_PACKAGE}-portable)
  include(${PROJECT_SOURCE_DIR}/packaging/windows/installer.cmake)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the programs need, as dpkg-shlibdeps finds them, and to
  # them the Python module's: the interpreter of the version it is built
  # for, and numpy; pandas only for Group.to_pandas().
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(TARGET tarnwick_python)
    get_target_property(python_version tarnwick_python TARNWICK_PYTHON_VERSION)
    string(REGEX MATCH "^([0-9]+)\\.([0-9]+)$" python_version ${python_version})
    math(EXPR python_next_minor "${CMAKE_MATCH_2} + 1")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "python3 (>= ${python_version}~), python3 (<< ${CMAKE_MATCH_1}.${python_next_minor}), python3-numpy")
    # The module imports these only when asked: to_pandas, to_xarray, convert_many and read_many.
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-pandas, python3-xarray, python3-distributed")
    string(APPEND CPACK_PACKAGE_DESCRIPTION
           "\nIts Python module, tarnwick, reads the captures straight into numpy arrays.")
  endif()
endif()
include(CPack)
