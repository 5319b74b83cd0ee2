# kestor_export_headers(<target>) makes the headers of the calling folder <target>'s public
# headers, included as everywhere in Kestor with the folder's path from the source root
# ("plinth/format.hpp", "tests/support/process.hpp"), and nothing else: the include folder is a
# build folder of the target's own that holds one link, at that path, to the source folder. So a
# file reaches another folder's headers only by linking that folder's target, and what a target
# links shows what it includes.
function(kestor_export_headers target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(include_folder ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${include_folder}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${include_folder}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${include_folder})
  else()
    target_include_directories(${target} PUBLIC ${include_folder})
  endif()
endfunction()
