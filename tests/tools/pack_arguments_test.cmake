# The CMake side of packing, run with "cmake -P": MSILOG takes a CMake boolean and nothing else,
# and an installation with files in sub-folders is refused with their list unless the files to
# pack are named. Each case runs in a cmake of its own, since a refusal is a fatal error.
#   cmake -DMODULES=<packaging folder> -DWORK=<scratch folder> -P pack_arguments_test.cmake
if(DEFINED CASE)
  include("${MODULES}/KestorPackArguments.cmake")
  if(CASE STREQUAL "msilog")
    kestor_pack_arguments(arguments PAYLOAD setup.exe MSILOG "${VALUE}")
    message(STATUS "arguments: ${arguments}")
  else()
    kestor_installed_files(files ROOT "${WORK}/root" PAYLOAD "${WORK}/root/bin/setup.exe" ${EXTRA})
    message(STATUS "files: ${files}")
  endif()
  return()
endif()

set(failures 0)
function(expect case value extra should_fail expected)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DCASE=${case} "-DVALUE=${value}" "-DEXTRA=${extra}"
                          "-DMODULES=${MODULES}" "-DWORK=${WORK}" -P "${CMAKE_CURRENT_LIST_FILE}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(text "${out}${err}")
  if(should_fail AND result EQUAL 0)
    message(SEND_ERROR "${case} '${value}' '${extra}': accepted, expected a failure\n${text}")
  elseif(NOT should_fail AND NOT result EQUAL 0)
    message(SEND_ERROR "${case} '${value}' '${extra}': failed\n${text}")
  elseif(NOT text MATCHES "${expected}")
    message(SEND_ERROR "${case} '${value}' '${extra}': no match for '${expected}' in\n${text}")
  endif()
endfunction()

# MSILOG: every boolean constant is taken as CMake reads it; any other word is an error.
foreach(on ON on YES true Y 1 2)
  expect(msilog "${on}" "" FALSE "--value;msilog=ON")
endforeach()
foreach(off OFF no FALSE N 0 IGNORE NOTFOUND LOG-NOTFOUND "")
  expect(msilog "${off}" "" FALSE "executable32=%installer32%\n")
endforeach()
foreach(word maybe enabled yes. "ON OFF")
  expect(msilog "${word}" "" TRUE "MSILOG takes a boolean \\(ON or OFF\\), got '${word}'")
endforeach()

# Installed files: flat ones are packed; nested ones are listed as an error unless named.
file(REMOVE_RECURSE "${WORK}/root")
file(MAKE_DIRECTORY "${WORK}/root/bin" "${WORK}/root/share/doc")
file(WRITE "${WORK}/root/bin/setup.exe" "payload")
file(WRITE "${WORK}/root/readme.txt" "flat")
expect(files "" "" FALSE "files: ${WORK}/root/readme.txt\n")
file(WRITE "${WORK}/root/share/doc/license.txt" "nested")
file(WRITE "${WORK}/root/bin/helper.dll" "nested")
expect(files "" "" TRUE "sub-folders.*bin/helper.dll[^/]*share/doc/license.txt")
expect(files "" "FILES;share/doc/license.txt;readme.txt" FALSE
       "files: ${WORK}/root/readme.txt;${WORK}/root/share/doc/license.txt\n")
expect(files "" "FILES;missing.txt" TRUE "the installation holds no file missing.txt")
