; The product of a folder, packaged by NSIS as scripts/package packages it, for
; scripts/bench-peer: Modern UI 2 with the licence, folder, progress and finish pages, the
; product in "quillsuite" of the chosen folder, its uninstaller there as Uninst.exe, the
; marker INI and the same uninstall entry as the Quillon installer writes.
;
;   makensis -INPUTCHARSET UTF8 -DTARGET=amd64-unicode -DCOMPRESSOR=zlib -DOUT=Setup.exe
;            -DLICENCE=licence.txt -DFILES=files.nsh -DSIZE_KB=18500 quillon.nsi
;
; FILES is written by scripts/bench-peer from the folder: the macros InstallProductFiles
; (folders made, files written) and RemoveProductFiles (files deleted, then the folders,
; deepest first), so that the uninstaller removes what the install wrote and nothing else.
Unicode true
Target ${TARGET}
SetCompressor /SOLID /FINAL ${COMPRESSOR}
RequestExecutionLevel admin

!include MUI2.nsh
!include "${FILES}"

!define KEY "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Sorrel"
!define PRODUCT "$INSTDIR\quillsuite"

Name "Quillon"
OutFile "${OUT}"
InstallDir "D:\"

!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "${PRODUCT}\quill.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

; The 64-bit program writes the 64-bit registry, as the x86_64 Quillon installer does.
!macro NativeRegistryView
  !if ${NSIS_PTR_SIZE} > 4
    SetRegView 64
  !endif
!macroend

Function .onInit
  !insertmacro NativeRegistryView
FunctionEnd

Function un.onInit
  !insertmacro NativeRegistryView
FunctionEnd

Section
  !insertmacro InstallProductFiles "${PRODUCT}"
  WriteUninstaller "${PRODUCT}\Uninst.exe"
  WriteINIStr "$SYSDIR\quillmark.ini" "sftc" "tc" "真"
  WriteRegStr HKLM "${KEY}" "DisplayIcon" "${PRODUCT}\quill.exe"
  WriteRegStr HKLM "${KEY}" "DisplayName" "Quillon"
  WriteRegStr HKLM "${KEY}" "DisplayVersion" "V3.0.1"
  WriteRegStr HKLM "${KEY}" "UninstallString" '"${PRODUCT}\Uninst.exe"'
  WriteRegStr HKLM "${KEY}" "Publisher" "Hollowfen"
  WriteRegStr HKLM "${KEY}" "InstallLocation" "${PRODUCT}"
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"${PRODUCT}\Uninst.exe" /S'
  WriteRegDWORD HKLM "${KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

; The uninstaller's $INSTDIR is its own folder, "quillsuite" (with _?= the folder named there).
Section "Uninstall"
  !insertmacro RemoveProductFiles "$INSTDIR"
  Delete "$INSTDIR\Uninst.exe"
  RMDir "$INSTDIR"
  RMDir "$INSTDIR\.."
  Delete "$SYSDIR\quillmark.ini"
  DeleteRegKey HKLM "${KEY}"
SectionEnd
