# Run by cpack twice: before it packs (CPACK_PRE_BUILD_SCRIPTS) and after (CPACK_POST_BUILD_SCRIPTS).
# Two builds of one commit must give the same packages, whoever makes them and wherever:
#  - before: the staging folder gets fixed modes, whatever the umask of the one packing (folders
#    are created with it even when the installation asks for 0755, and the .deb takes its modes
#    from the folder);
#  - after: CPack's .tar.gz and .zip writers take the files in the order the file system lists
#    them, with their own times, so each is written again from its contents: names sorted,
#    every time SOURCE_DATE_EPOCH, owner root. The .deb's generator sorts and honours the epoch
#    itself, but writes its members' headers with the umask's modes: those are written again too.
cmake_minimum_required(VERSION 3.25)

# Folders and programs 0755, other files 0644.
function(kestor_fix_modes folder)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${folder}/*")
  foreach(entry IN ITEMS "${folder}" LISTS entries)
    # Whether the owner may run it is what counts; the umask took the rest.
    execute_process(COMMAND test -x "${entry}" -a ! -L "${entry}" RESULT_VARIABLE not_runnable)
    if(IS_DIRECTORY "${entry}" OR NOT not_runnable)
      file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
      file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
  endforeach()
endfunction()

function(kestor_rewrite_package package epoch)
  set(work "${package}.rewrite")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  if(package MATCHES "\\.deb$")
    set(unpack ar x "${package}")
  else()
    set(unpack ${CMAKE_COMMAND} -E tar xf "${package}")
  endif()
  execute_process(COMMAND ${unpack} WORKING_DIRECTORY "${work}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Cannot unpack ${package} to write it again")
  endif()
  kestor_fix_modes("${work}")
  file(GLOB_RECURSE files RELATIVE "${work}" "${work}/*")
  list(SORT files)
  file(GLOB top RELATIVE "${work}" "${work}/*")
  list(SORT top)

  file(REMOVE "${package}")
  if(package MATCHES "\\.deb$")
    # dpkg wants debian-binary first, then control.tar.*, then data.tar.*. ar's D: owner 0, mode
    # 0644 and time 0 in each member's header.
    list(REMOVE_ITEM top debian-binary)
    execute_process(COMMAND ar rcD "${package}" debian-binary ${top}
                    WORKING_DIRECTORY "${work}" RESULT_VARIABLE failed)
  elseif(package MATCHES "\\.tar\\.gz$")
    # GNU tar sorts, stamps and owns every entry (folders included) itself; gzip -n keeps the
    # name and time out of the compressed stream's header.
    execute_process(
      COMMAND tar --sort=name --format=gnu --mtime=@${epoch} --owner=0 --group=0
              --numeric-owner -cf - ${top}
      COMMAND gzip -9n
      WORKING_DIRECTORY "${work}" OUTPUT_FILE "${package}" RESULT_VARIABLE failed)
  else()
    # zip -X leaves out the extra fields with owner and times (change time among them, which
    # no one can set), -D the folder entries; the files go in in the order listed. A zip
    # entry's time is a local time: written in UTC, it is the same wherever it is made.
    foreach(file IN LISTS files)
      execute_process(COMMAND touch -h -d @${epoch} "${work}/${file}")
    endforeach()
    list(JOIN files "\n" file_list)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E echo "${file_list}"
      COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -q -X -D -9 "${package}" -@
      WORKING_DIRECTORY "${work}" RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "Cannot write ${package} again: ${failed}")
  endif()
  file(REMOVE_RECURSE "${work}")
endfunction()

if(CPACK_PACKAGE_FILES)
  foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.(deb|tar\\.gz|zip)$")
      kestor_rewrite_package("${package}" "$ENV{SOURCE_DATE_EPOCH}")
    endif()
  endforeach()
else()
  kestor_fix_modes("${CPACK_TEMPORARY_DIRECTORY}")
endif()
