# cmake -DFILE=<the stripped stub> -DOBJDUMP=<objdump> -P check_image_imports.cmake
# Fails when the stub imports a library the loader might take from the package's own folder.
# Only the system's known DLLs are always mapped from the system folder, whatever lies beside the
# program; any other library a program imports is looked for in the program's folder first (a
# download folder, writable by whoever saved the package there), and the loader resolves imports
# before the program's first instruction, so no restriction the program sets could come in time.
# Every other library must be loaded at run time from the system folder.
cmake_policy(VERSION 3.25)
foreach(var FILE OBJDUMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_image_imports: ${var} is not set")
  endif()
endforeach()

# The values of HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs as Windows 10 and
# 11 ship them (the libraries both have), and ntdll, which every process has mapped before any
# other library.
set(known_dlls
  advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32 kernel32 msctf
  msvcrt normaliz nsi ntdll ole32 oleaut32 psapi rpcrt4 sechost setupapi shcore shell32 shlwapi
  user32 wldap32 ws2_32)

execute_process(COMMAND ${OBJDUMP} -p "${FILE}" RESULT_VARIABLE result OUTPUT_VARIABLE headers ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${FILE}: ${error}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${headers}")
if(NOT lines)
  message(FATAL_ERROR "${FILE} lists no imported library: not the import table expected")
endif()

set(imported)
set(unknown)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^DLL Name: *" "" name "${line}")
  string(STRIP "${name}" name)
  list(APPEND imported "${name}")
  string(TOLOWER "${name}" lower)
  string(REGEX REPLACE "\\.dll$" "" base "${lower}")
  if(NOT base IN_LIST known_dlls)
    list(APPEND unknown "${name}")
  endif()
endforeach()
if(unknown)
  message(FATAL_ERROR "${FILE} imports ${unknown}, which the system does not keep among its known DLLs: "
                      "a copy beside the package would be loaded in its place (all imports: ${imported})")
endif()
message(STATUS "${FILE} imports only known DLLs: ${imported}")
