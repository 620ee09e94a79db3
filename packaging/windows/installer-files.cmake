# cmake -DSTAGE=DIR -DOUTPUT=files.nsh -DVERSION=V -DINSTALLER=SETUP.exe -DICON=ICO -P installer-files.cmake
#
# Writes what tarnwick.nsi needs to know of a build: the version, where the
# installer goes, its icon, and every file of the stage (the installed
# Tarnwick component) as two macros: TarnwickInstallFiles puts each into
# $INSTDIR, TarnwickDeleteFiles removes each and then the folders, deepest
# first, when they are empty.
cmake_minimum_required(VERSION 3.22)
file(GLOB_RECURSE staged RELATIVE ${STAGE} LIST_DIRECTORIES false ${STAGE}/*)
if(NOT staged)
  message(FATAL_ERROR "nothing installed in ${STAGE}")
endif()
list(SORT staged)

set(install "")
set(delete "")
set(folders "")
set(current_folder "-")
foreach(file IN LISTS staged)
  get_filename_component(folder ${file} DIRECTORY)
  string(REPLACE "/" "\\" windows_file ${file})
  if(NOT folder STREQUAL current_folder)
    string(REPLACE "/" "\\" windows_folder "${folder}")
    if(windows_folder)
      set(windows_folder "\\${windows_folder}")
    endif()
    string(APPEND install "  SetOutPath \"$INSTDIR${windows_folder}\"\n")
    set(current_folder "${folder}")
    while(folder AND NOT folder IN_LIST folders)
      list(APPEND folders ${folder})
      get_filename_component(folder ${folder} DIRECTORY)
    endwhile()
  endif()
  string(APPEND install "  File \"${STAGE}/${file}\"\n")
  string(APPEND delete "  Delete \"$INSTDIR\\${windows_file}\"\n")
endforeach()
# Deepest first: a longer path sorts after its parent.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" windows_folder ${folder})
  string(APPEND delete "  RMDir \"$INSTDIR\\${windows_folder}\"\n")
endforeach()

file(WRITE ${OUTPUT} "; Made by installer-files.cmake from ${STAGE}.
!define TARNWICK_VERSION \"${VERSION}\"
!define TARNWICK_INSTALLER \"${INSTALLER}\"
!define TARNWICK_ICON \"${ICON}\"
!macro TarnwickInstallFiles
${install}  SetOutPath \"$INSTDIR\"
!macroend
!macro TarnwickDeleteFiles
${delete}!macroend
")
