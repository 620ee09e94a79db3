# Windows programs: every one carries an application manifest that runs it at
# the invoking user's level and makes UTF-8 its ANSI code page, so that the
# narrow paths of the converters carry any file name. The dialog also asks
# for the common controls of version 6.
enable_language(RC)

set(TARNWICK_COMMON_CONTROLS_DEPENDENCY [=[  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0" processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
]=])

# tarnwick_windows_manifest(TARGET [COMMON_CONTROLS])
function(tarnwick_windows_manifest target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "COMMON_CONTROLS" "" "")
  set(TARNWICK_MANIFEST_NAME ${target})
  set(TARNWICK_MANIFEST_DEPENDENCY "")
  if(ARG_COMMON_CONTROLS)
    set(TARNWICK_MANIFEST_DEPENDENCY "${TARNWICK_COMMON_CONTROLS_DEPENDENCY}")
  endif()
  set(manifest ${CMAKE_BINARY_DIR}/manifests/${target}.manifest)
  set(script ${CMAKE_BINARY_DIR}/manifests/${target}.manifest.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows.manifest.in ${manifest} @ONLY)
  # Resource 1 of type 24: the manifest the loader reads when the process starts.
  file(CONFIGURE OUTPUT ${script} CONTENT "1 24 \"${manifest}\"\n")
  target_sources(${target} PRIVATE ${script})
  set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS ${manifest})
endfunction()

# The plain manifest for each of the given targets that exists.
function(tarnwick_windows_manifests)
  foreach(target ${ARGN})
    if(TARGET ${target})
      tarnwick_windows_manifest(${target})
    endif()
  endforeach()
endfunction()
