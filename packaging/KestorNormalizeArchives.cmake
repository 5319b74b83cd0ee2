# Run by cpack after it has written the packages (CPACK_POST_BUILD_SCRIPTS): CPack's .tar.gz and
# .zip writers take the files in the order the file system lists them and with their own times,
# so two builds of one commit would differ. Each such archive is rewritten from its contents:
# names sorted, every time set to SOURCE_DATE_EPOCH, owner root, directories and programs 0755,
# other files 0644. The .deb needs none of this: its generator sorts and honours the epoch.
cmake_minimum_required(VERSION 3.25)

function(kestor_normalize_archive archive epoch)
  get_filename_component(work "${archive}.normalize" ABSOLUTE)
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${archive}" WORKING_DIRECTORY "${work}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Cannot unpack ${archive} to normalize it")
  endif()

  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${work}" "${work}/*")
  list(SORT entries)
  set(files "")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${work}/${entry}")
      file(CHMOD "${work}/${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
      list(APPEND files "${entry}")
      # The unpacking applied this machine's umask; whether the owner may run it is what counts.
      execute_process(COMMAND test -x "${work}/${entry}" RESULT_VARIABLE not_a_program)
      if(not_a_program)
        file(CHMOD "${work}/${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
      else()
        file(CHMOD "${work}/${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
             GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
      endif()
    endif()
  endforeach()

  file(REMOVE "${archive}")
  if(archive MATCHES "\\.tar\\.gz$")
    # GNU tar sorts, stamps and owns every entry (directories included) itself; gzip -n keeps
    # the name and time out of the compressed stream's header.
    file(GLOB top RELATIVE "${work}" "${work}/*")
    list(SORT top)
    execute_process(
      COMMAND tar --sort=name --format=gnu --mtime=@${epoch} --owner=0 --group=0
              --numeric-owner -cf - ${top}
      COMMAND gzip -9n
      WORKING_DIRECTORY "${work}" OUTPUT_FILE "${archive}" RESULT_VARIABLE failed)
  else()
    # zip -X leaves out the extra fields with owner and times (change time among them, which
    # no one can set), -D the directory entries; the files go in in the order listed. A zip
    # entry's time is a local time: written in UTC, it is the same wherever it is made.
    foreach(file IN LISTS files)
      execute_process(COMMAND touch -h -d @${epoch} "${work}/${file}")
    endforeach()
    list(JOIN files "\n" file_list)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E echo "${file_list}"
      COMMAND ${CMAKE_COMMAND} -E env TZ=UTC zip -q -X -D -9 "${archive}" -@
      WORKING_DIRECTORY "${work}" RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "Cannot write ${archive} again: ${failed}")
  endif()
  file(REMOVE_RECURSE "${work}")
endfunction()

foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  if(archive MATCHES "\\.(tar\\.gz|zip)$")
    kestor_normalize_archive("${archive}" "$ENV{SOURCE_DATE_EPOCH}")
  endif()
endforeach()
