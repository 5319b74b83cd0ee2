# Run by "cpack -G External" (see KestorCPack.cmake) once CPack has staged the installation in
# CPACK_TEMPORARY_DIRECTORY: packs every file of it with kestor-pack and hands the package back
# to CPack through CPACK_EXTERNAL_BUILT_PACKAGES.
include("${CMAKE_CURRENT_LIST_DIR}/KestorPackArguments.cmake")

if(NOT CPACK_KESTOR_PAYLOAD)
  message(FATAL_ERROR "CPACK_KESTOR_PAYLOAD is not set: name the installer the package starts")
endif()
# CPack installs into the staging folder under CPACK_PACKAGING_INSTALL_PREFIX ("/" by default).
cmake_path(SET prefix NORMALIZE "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_PACKAGING_INSTALL_PREFIX}")
cmake_path(APPEND prefix "${CPACK_KESTOR_PAYLOAD}" OUTPUT_VARIABLE payload)
cmake_path(NORMAL_PATH payload)
if(NOT EXISTS "${payload}" OR IS_DIRECTORY "${payload}")
  message(FATAL_ERROR "CPACK_KESTOR_PAYLOAD: the installation holds no file ${CPACK_KESTOR_PAYLOAD}")
endif()

# In a fixed order, so that one installation always gives the same package.
if(DEFINED CPACK_KESTOR_FILES)
  kestor_installed_files(files ROOT "${prefix}" PAYLOAD "${payload}" FILES ${CPACK_KESTOR_FILES})
else()
  kestor_installed_files(files ROOT "${prefix}" PAYLOAD "${payload}")
endif()
set(names)
foreach(file IN LISTS files ITEMS "${payload}")
  get_filename_component(name "${file}" NAME)
  if(file STREQUAL payload AND NOT "${CPACK_KESTOR_NAME}" STREQUAL "")
    set(name "${CPACK_KESTOR_NAME}")
  endif()
  if(name IN_LIST names)
    message(FATAL_ERROR "Two files of the installation would be extracted as ${name}: the stub "
                        "writes every file into one folder")
  endif()
  list(APPEND names "${name}")
endforeach()

kestor_pack_arguments(arguments PAYLOAD "${payload}" NAME "${CPACK_KESTOR_NAME}" FILES ${files}
                      VALUES ${CPACK_KESTOR_VALUES} MSILOG "${CPACK_KESTOR_MSILOG}")
set(package "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.exe")
execute_process(COMMAND "${CPACK_KESTOR_PACK}" create -o "${package}" ${arguments}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "kestor-pack create failed (${result})")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${package}")
