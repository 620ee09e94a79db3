# The `installer` target of a Windows build: installs the Tarnwick component
# into a clean stage, lists the staged files for NSIS (installer-files.cmake)
# and builds the installer with makensis, named with the version.
find_program(TARNWICK_MAKENSIS makensis)
if(NOT TARNWICK_MAKENSIS)
  message(STATUS "makensis not found: no installer target (scripts/install-deps.sh package)")
  return()
endif()

set(TARNWICK_INSTALLER_DIR ${CMAKE_BINARY_DIR}/installer)
set(TARNWICK_INSTALLER ${TARNWICK_INSTALLER_DIR}/${TARNWICK_WINDOWS_PACKAGE}-setup.exe)
set(stage ${TARNWICK_INSTALLER_DIR}/stage)
set(files ${TARNWICK_INSTALLER_DIR}/files.nsh)
set(programs "")
foreach(program IN LISTS TARNWICK_INSTALLED_PROGRAMS)
  if(TARGET ${program})
    list(APPEND programs ${program})
  endif()
endforeach()
add_custom_target(installer
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${stage} --component Tarnwick --strip
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${stage} -DOUTPUT=${files} -DVERSION=${PROJECT_VERSION}
          -DINSTALLER=${TARNWICK_INSTALLER} -DICON=${PROJECT_SOURCE_DIR}/src/app/win32/tarnwick.ico
          -P ${CMAKE_CURRENT_LIST_DIR}/installer-files.cmake
  COMMAND ${TARNWICK_MAKENSIS} -V2 -DTARNWICK_FILES=${files} ${CMAKE_CURRENT_LIST_DIR}/tarnwick.nsi
  DEPENDS ${programs}
  COMMENT "Building ${TARNWICK_INSTALLER}"
  VERBATIM)
