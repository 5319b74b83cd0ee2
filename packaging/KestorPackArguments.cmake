# kestor_pack_arguments(<variable> PAYLOAD <file> [NAME <stored name>] [VALUES <key=text>...]
#                       [MSILOG <bool>] [FILES <file>...])
# sets <variable> to the arguments of "kestor-pack create" after "-o PACKAGE" for a package that
# starts PAYLOAD: the payload as the file entry "installer32" (stored as NAME; when that is
# empty or not given, as its file name), "executable32=%installer32%" so the stub starts it, the FILES without a key (the
# stub writes them beside the payload), then VALUES in the order given and "msilog=ON" when
# MSILOG is true. Among entries with one key the last one given wins, so VALUES can replace
# executable32. Shared by kestor_add_package() and the CPack script.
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
  if(arg_MSILOG)
    list(APPEND arguments --value msilog=ON)
  endif()
  set(${variable} "${arguments}" PARENT_SCOPE)
endfunction()
