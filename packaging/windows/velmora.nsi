; The Windows installer of Velmora (NSIS): a per-user installation, without administrator
; rights, into %LOCALAPPDATA%\Programs\Velmora, with a Start-menu shortcut, an entry in "Apps &
; features" (version, publisher, uninstaller) and, optionally, the autostart value. /S installs
; and uninstalls silently. The uninstaller removes only what the installer put there: the data
; folder (%APPDATA%\Velmora) is never touched.
;
; makensis -DVERSION=… -DPROGRAM=velmora.exe -DLOADER=WebView2Loader.dll
;          -DLOADER_LICENSE=LICENSE.txt -DOUTFILE=velmora-setup-….exe velmora.nsi

; The 64-bit installer: the program is 64-bit, and a 64-bit Windows needs nothing else to run it.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define APP "Velmora"
!define PUBLISHER "Velmora"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; Beside the program, it tells the program that it was installed: its data then live in
; %APPDATA%\Velmora, never beside itself.
!define INSTALLED_MARKER "velmora-installed.txt"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Velmora"
BrandingText "${APP} ${VERSION}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\velmora.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Запустить Velmora"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Velmora" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=velmora.exe" "${PROGRAM}"
  File "/oname=WebView2Loader.dll" "${LOADER}"
  File "/oname=WebView2-LICENSE.txt" "${LOADER_LICENSE}"
  FileOpen $0 "$INSTDIR\${INSTALLED_MARKER}" w
  FileWrite $0 "Velmora установлена программой установки: её данные хранятся в %APPDATA%\Velmora.$\r$\n"
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\Velmora.lnk" "$INSTDIR\velmora.exe" "" "$INSTDIR\velmora.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velmora.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The same value the settings tab's "Автозапуск" writes.
Section "Запускать при входе в Windows" SecAutostart
  WriteRegStr HKCU "${RUN_KEY}" "Velmora" '"$INSTDIR\velmora.exe"'
SectionEnd

LangString DESC_PROGRAM ${LANG_RUSSIAN} "Панель Velmora и её ярлык в меню «Пуск»."
LangString DESC_AUTOSTART ${LANG_RUSSIAN} "Открывать панель при входе в Windows (меняется и в настройках панели)."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_PROGRAM)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecAutostart} $(DESC_AUTOSTART)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
  ; Only what the installer put here; the folder goes only when nothing else is left in it.
  Delete "$INSTDIR\velmora.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\WebView2-LICENSE.txt"
  Delete "$INSTDIR\${INSTALLED_MARKER}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Velmora.lnk"
  ; The autostart value only when it starts this copy.
  ReadRegStr $0 HKCU "${RUN_KEY}" "Velmora"
  ${If} $0 == '"$INSTDIR\velmora.exe"'
    DeleteRegValue HKCU "${RUN_KEY}" "Velmora"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
