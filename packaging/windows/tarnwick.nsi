; The Windows installer of Tarnwick, built by the `installer` target of a
; Windows build (packaging/windows/installer.cmake):
;   makensis -DTARNWICK_FILES=build-win/installer/files.nsh tarnwick.nsi
; files.nsh gives the version, the output name, the icon and the staged files.
;
; Installs for the current user only (no administrator rights) into
; %LOCALAPPDATA%\Programs\Tarnwick: both programs, a Start-menu shortcut,
; "Open with Tarnwick" for measurement logs (.mlg) and sample logs (.slg),
; optionally the programs' folder on the user's PATH, and an uninstaller
; that removes all of it.
;
; Silent use for lab deployment:
;   tarnwick-VERSION-windows-x64-setup.exe /S [/ADDTOPATH] [/D=FOLDER]
;   "%LOCALAPPDATA%\Programs\Tarnwick\Uninstall.exe" /S

; 64-bit, like the programs it installs (and Wine without its 32-bit part runs it).
Target amd64-unicode
!include "${TARNWICK_FILES}"
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "StrFunc.nsh"
!include "WinMessages.nsh"

${StrStr}
${UnStrRep}

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick"
!define CLASSES "Software\Classes"

Name "Tarnwick"
OutFile "${TARNWICK_INSTALLER}"
InstallDir "$LOCALAPPDATA\Programs\Tarnwick"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel user
SetCompressor /SOLID lzma
BrandingText "Tarnwick ${TARNWICK_VERSION}"

VIProductVersion "${TARNWICK_VERSION}.0"
VIAddVersionKey "ProductName" "Tarnwick"
VIAddVersionKey "ProductVersion" "${TARNWICK_VERSION}"
VIAddVersionKey "FileVersion" "${TARNWICK_VERSION}"
VIAddVersionKey "FileDescription" "Tarnwick ${TARNWICK_VERSION} Setup"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 the Tarnwick maintainers"

!define MUI_ICON "${TARNWICK_ICON}"
!define MUI_UNICON "${TARNWICK_ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\tarnwick.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Tarnwick"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; "Open with Tarnwick" for one extension, through a file type of our own
; that is offered beside the extension's default program, never in its place.
!macro OpenWith EXTENSION PROGID DESCRIPTION
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "${DESCRIPTION}"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\tarnwick.exe,0"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\tarnwick.exe" "%1"'
  WriteRegStr HKCU "${CLASSES}\${EXTENSION}\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKCU "${CLASSES}\Applications\tarnwick.exe\SupportedTypes" "${EXTENSION}" ""
!macroend

; Takes back what OpenWith wrote; the extension's key goes only when nothing
; else is left in it.
!macro RemoveOpenWith EXTENSION PROGID
  DeleteRegKey HKCU "${CLASSES}\${PROGID}"
  DeleteRegValue HKCU "${CLASSES}\${EXTENSION}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifnosubkeys /ifnovalues HKCU "${CLASSES}\${EXTENSION}\OpenWithProgids"
  DeleteRegKey /ifnosubkeys /ifnovalues HKCU "${CLASSES}\${EXTENSION}"
!macroend

Section "Tarnwick (the dialog and the command line)" SectionPrograms
  SectionIn RO
  SetShellVarContext current
  ; The folder above $INSTDIR (%LOCALAPPDATA%\Programs, often new) goes
  ; with the uninstall when this installer made it and it is empty then.
  ${GetParent} "$INSTDIR" $0
  ${IfNot} ${FileExists} "$0\*.*"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "MadeParent" "$0"
  ${EndIf}
  SetOutPath "$INSTDIR"
  !insertmacro TarnwickInstallFiles
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Tarnwick.lnk" "$INSTDIR\tarnwick.exe"

  WriteRegStr HKCU "${CLASSES}\Applications\tarnwick.exe" "FriendlyAppName" "Tarnwick"
  WriteRegStr HKCU "${CLASSES}\Applications\tarnwick.exe\shell\open\command" "" '"$INSTDIR\tarnwick.exe" "%1"'
  !insertmacro OpenWith ".mlg" "Tarnwick.MeasurementLog" "Measurement log"
  !insertmacro OpenWith ".slg" "Tarnwick.SampleLog" "Sample log"
  ; SHCNE_ASSOCCHANGED: Explorer reads the file types again.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tarnwick"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${TARNWICK_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tarnwick"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarnwick.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Put the command line on the PATH" SectionPath
  Call AddToPath
SectionEnd

Function .onInit
  ; /ADDTOPATH chooses the PATH section, for silent installs.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ADDTOPATH" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SectionPath} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

; True when the user's PATH value exists (a value too long for NSIS's
; strings exists, but cannot be read).
!macro PathValueExists RESULT
  StrCpy ${RESULT} 0
  StrCpy $R9 0
  ${Do}
    EnumRegValue $R8 HKCU "Environment" $R9
    ${IfThen} $R8 == "" ${|} ${Break} ${|}
    ${IfThen} $R8 == "Path" ${|} StrCpy ${RESULT} 1 ${|}
    IntOp $R9 $R9 + 1
  ${Loop}
!macroend

Function AddToPath
  ClearErrors
  ReadRegStr $0 HKCU "Environment" "Path"
  ${If} ${Errors}
    !insertmacro PathValueExists $1
    ${If} $1 == 1
      DetailPrint "The PATH is too long to change safely; it is left as it is."
      Return
    ${EndIf}
    StrCpy $0 ""
  ${EndIf}
  ${StrStr} $1 ";$0;" ";$INSTDIR;"
  ${IfThen} $1 != "" ${|} Return ${|}
  StrLen $1 "$0;$INSTDIR"
  ${If} $1 >= ${NSIS_MAX_STRLEN}
    DetailPrint "The PATH is too long to change safely; it is left as it is."
    Return
  ${EndIf}
  ${If} $0 == ""
    StrCpy $0 "$INSTDIR"
  ${Else}
    StrCpy $0 "$0;$INSTDIR"
  ${EndIf}
  WriteRegExpandStr HKCU "Environment" "Path" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "OnPath" 1
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
FunctionEnd

Function un.RemoveFromPath
  ClearErrors
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "OnPath"
  ${IfThen} $0 != 1 ${|} Return ${|}
  ClearErrors
  ReadRegStr $0 HKCU "Environment" "Path"
  ${IfThen} ${Errors} ${|} Return ${|}
  ${UnStrRep} $0 ";$0;" ";$INSTDIR;" ";"
  ; Without the semicolons put around it above.
  StrCpy $0 $0 "" 1
  StrCpy $0 $0 -1
  ${If} $0 == ""
    DeleteRegValue HKCU "Environment" "Path"
  ${Else}
    WriteRegExpandStr HKCU "Environment" "Path" $0
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.RemoveFromPath
  !insertmacro TarnwickDeleteFiles
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ClearErrors
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "MadeParent"
  ${IfNotThen} ${Errors} ${|} RMDir "$0" ${|}
  Delete "$SMPROGRAMS\Tarnwick.lnk"

  DeleteRegKey HKCU "${CLASSES}\Applications\tarnwick.exe"
  !insertmacro RemoveOpenWith ".mlg" "Tarnwick.MeasurementLog"
  !insertmacro RemoveOpenWith ".slg" "Tarnwick.SampleLog"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
