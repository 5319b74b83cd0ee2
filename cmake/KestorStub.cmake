# kestor_add_stub(<target> <resources> [WITHOUT_RECORDS]) makes one Kestor.exe: the driver and the
# entry point (installer/), a GUI program without a window of its own, with the given resource
# library. Besides the stub itself the end-to-end tests build a variant whose resources lack the
# product name, and the size benchmark one without the settings record's serializers (which the
# stub carries but never uses).
function(kestor_add_stub name resources)
  set(dir ${PROJECT_SOURCE_DIR}/installer)
  add_executable(${name} WIN32
    ${dir}/dll_search_hardening.cpp
    ${dir}/run_installation.cpp
    ${dir}/stack_guard.cpp
    ${dir}/winmain.cpp
  )
  target_link_libraries(${name} PRIVATE installer config kestor_messages ${resources})
  # The linker's map beside the image: bench/stub_size.sh reads what each library costs from it.
  target_link_options(${name} PRIVATE "LINKER:-Map=$<TARGET_FILE:${name}>.map")
  # When something calls std::terminate, libstdc++'s default handler writes the pending
  # exception's demangled type to standard error, then aborts. A GUI program has no standard
  # error, and the demangler it brings is 46 KB of the image: the stub's handler only aborts.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${name} PRIVATE
      "LINKER:--defsym,__ZN9__gnu_cxx27__verbose_terminate_handlerEv=_abort")
  else()
    target_link_options(${name} PRIVATE
      "LINKER:--defsym,_ZN9__gnu_cxx27__verbose_terminate_handlerEv=abort")
  endif()
  if(NOT "WITHOUT_RECORDS" IN_LIST ARGN)
    target_link_libraries(${name} PRIVATE config_record)
  endif()
endfunction()
