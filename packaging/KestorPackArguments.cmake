# kestor_pack_arguments(<variable> PAYLOAD <file> [NAME <stored name>] [VALUES <key=text>...]
#                       [MSILOG <bool>] [FILES <file>...])
# sets <variable> to the arguments of "kestor-pack create" after "-o PACKAGE" for a package that
# starts PAYLOAD: the payload as the file entry "installer32" (stored as NAME; when that is
# empty or not given, as its file name), "executable32=%installer32%" so the stub starts it, the FILES without a key (the
# stub writes them beside the payload), then VALUES in the order given and "msilog=ON" when
# MSILOG is true. MSILOG takes a CMake boolean (ON/OFF, TRUE/FALSE, YES/NO, Y/N, 1/0, a number,
# IGNORE, NOTFOUND, *-NOTFOUND, empty); anything else is an error rather than a silent "off".
# Among entries with one key the last one given wins, so VALUES can replace executable32.
# Shared by kestor_add_package() and the CPack script.
function(kestor_pack_arguments variable)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PAYLOAD;NAME;MSILOG" "VALUES;FILES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kestor: unexpected arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_PAYLOAD)
    message(FATAL_ERROR "kestor: no PAYLOAD given: the installer the package starts")
  endif()
  set(arguments --file "installer32=${arg_PAYLOAD}")
  if(NOT "${arg_NAME}" STREQUAL "")
    list(APPEND arguments --name "${arg_NAME}")
  endif()
  list(APPEND arguments --value "executable32=%installer32%")
  foreach(file IN LISTS arg_FILES)
    list(APPEND arguments --file "=${file}")
  endforeach()
  foreach(value IN LISTS arg_VALUES)
    if(NOT value MATCHES "=")
      message(FATAL_ERROR "kestor: VALUES takes key=text, got '${value}'")
    endif()
    list(APPEND arguments --value "${value}")
  endforeach()
  kestor_check_boolean(MSILOG "${arg_MSILOG}")
  if(arg_MSILOG)
    list(APPEND arguments --value msilog=ON)
  endif()
  set(${variable} "${arguments}" PARENT_SCOPE)
endfunction()

# Fails unless <value> is one of CMake's boolean constants, so that a typo such as "maybe"
# does not quietly mean false.
function(kestor_check_boolean option value)
  string(TOUPPER "${value}" upper)
  if(upper MATCHES "^(|ON|OFF|YES|NO|TRUE|FALSE|Y|N|IGNORE|NOTFOUND|.*-NOTFOUND|[0-9]+(\\.[0-9]*)?)$")
    return()
  endif()
  message(FATAL_ERROR "kestor: ${option} takes a boolean (ON or OFF), got '${value}'")
endfunction()

# kestor_installed_files(<variable> ROOT <folder> PAYLOAD <file> [FILES <path>...])
# sets <variable> to the files of an installation in ROOT that go into the package beside
# PAYLOAD, sorted. The archive's names are flat: the stub writes every file into one folder. So
# without FILES every file but the payload must lie directly in ROOT; files in sub-folders are an
# error that lists them. FILES (paths relative to ROOT) names the files to pack instead, each
# stored under its own file name.
function(kestor_installed_files variable)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "ROOT;PAYLOAD" "FILES")
  string(REGEX REPLACE "/+$" "" arg_ROOT "${arg_ROOT}")
  set(files)
  if(DEFINED arg_FILES)
    foreach(relative IN LISTS arg_FILES)
      cmake_path(APPEND arg_ROOT "${relative}" OUTPUT_VARIABLE file)
      cmake_path(NORMAL_PATH file)
      if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
        message(FATAL_ERROR "kestor: the installation holds no file ${relative}")
      endif()
      list(APPEND files "${file}")
    endforeach()
  else()
    file(GLOB_RECURSE files LIST_DIRECTORIES false "${arg_ROOT}/*")
    set(nested)
    foreach(file IN LISTS files)
      cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${arg_ROOT}" OUTPUT_VARIABLE relative)
      if(relative MATCHES "/" AND NOT file STREQUAL arg_PAYLOAD)
        list(APPEND nested "${relative}")
      endif()
    endforeach()
    if(nested)
      list(SORT nested)
      list(JOIN nested "\n  " shown)
      message(FATAL_ERROR "kestor: the installation has files in sub-folders, but the stub writes "
                          "every file into one folder, without sub-folders:\n  ${shown}\n"
                          "Install them at the top, or name the files to pack (CPACK_KESTOR_FILES), "
                          "which are then stored under their file names.")
    endif()
  endif()
  list(REMOVE_ITEM files "${arg_PAYLOAD}")
  list(SORT files)
  set(${variable} "${files}" PARENT_SCOPE)
endfunction()
