# kestor_add_package(<target> OUTPUT <file> PAYLOAD <file or target> [NAME <stored name>]
#                    [VALUES <key=text>...] [MSILOG ON])
# adds <target>, built by default, which makes the Kestor package OUTPUT (relative: to the
# current build folder) with kestor-pack and its stub. The package starts PAYLOAD: a file
# (relative: to the current source folder) or an executable target of the project, stored as
# NAME (by default its file name). VALUES are archive values such as
# "parameters=/V\"PROPERTY=value\""; MSILOG ON asks the payload for a verbose MSI log. The
# package is made again when the payload, kestor-pack or the stub changes.
include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/KestorPackArguments.cmake")

function(kestor_add_package target)
  # NAME, VALUES and MSILOG go on to kestor_pack_arguments, which checks them.
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT;PAYLOAD" "")
  if(NOT arg_OUTPUT)
    message(FATAL_ERROR "kestor_add_package: no OUTPUT given: the package to write")
  endif()
  if(TARGET "${arg_PAYLOAD}")
    set(payload "$<TARGET_FILE:${arg_PAYLOAD}>")
  elseif(arg_PAYLOAD)
    get_filename_component(payload "${arg_PAYLOAD}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  kestor_pack_arguments(arguments PAYLOAD "${payload}" ${arg_UNPARSED_ARGUMENTS})
  get_filename_component(output "${arg_OUTPUT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(output_directory "${output}" DIRECTORY)

  add_custom_command(OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${output_directory}"
    COMMAND Kestor::pack create -o "${output}" ${arguments}
    DEPENDS "${payload}" "$<TARGET_FILE:Kestor::pack>" "${Kestor_STUB}"
    COMMENT "Packing ${output}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${output}")
endfunction()
