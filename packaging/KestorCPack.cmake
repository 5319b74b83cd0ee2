# include(KestorCPack), after find_package(Kestor) and before include(CPack), makes
# "cpack -G External" pack the project's installation into a Kestor package with kestor-pack:
# CPack installs the project into a staging folder, and kestor-pack create packs every file of
# it. The package is <CPACK_PACKAGE_FILE_NAME>.exe in CPack's output folder.
#
# Set before include(CPack):
#   CPACK_KESTOR_PAYLOAD   the installer the package starts, as a path in the installation
#                          relative to its prefix (such as "setup.exe" or "bin/setup.exe");
#                          required
#   CPACK_KESTOR_NAME      the name it is stored under (default: its file name)
#   CPACK_KESTOR_VALUES    archive values, key=text each, such as "parameters=/V\"A=1\""
#   CPACK_KESTOR_MSILOG    ON asks the payload for a verbose MSI log (a CMake boolean;
#                          anything else is an error)
#   CPACK_KESTOR_FILES     the other files to pack, as paths in the installation relative to
#                          its prefix; default: every other file of the installation
# The other files go into the package without a key. The stub writes all files into one work
# folder, without sub-folders: without CPACK_KESTOR_FILES, files installed in sub-folders are an
# error that lists them, and two files of one name are refused.
#
# Besides the package, "cpack -G External" leaves <CPACK_PACKAGE_FILE_NAME>.json in the output
# folder: CPack's own description of the project and its components, written for the packing
# script. The Kestor package does not need it; it can be deleted or ignored.
#
# CPACK_GENERATOR becomes "External" unless the project chose generators of its own.
include_guard(GLOBAL)
if(CPack_CMake_INCLUDED)
  message(FATAL_ERROR "include(KestorCPack) must come before include(CPack)")
endif()
if(NOT TARGET Kestor::pack)
  message(FATAL_ERROR "include(KestorCPack) needs find_package(Kestor) first")
endif()

get_target_property(CPACK_KESTOR_PACK Kestor::pack IMPORTED_LOCATION)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/KestorCPackPackage.cmake")
if(NOT CPACK_GENERATOR)
  set(CPACK_GENERATOR External)
endif()
# Values such as parameters=/V"A=1" must reach cpack as written, quotes and backslashes included.
set(CPACK_VERBATIM_VARIABLES ON)
