# cmake -DFILE=<Kestor.exe> -DSHIPPED=<the stripped stub> -DNM=<nm> -P check_image_hardening.cmake
# Reads the headers of the stub as built and of the stripped copy that ships and fails unless both may be loaded at a random base (DYNAMIC_BASE, with
# their base relocations present and not marked stripped) and keep data pages from executing
# (NX_COMPAT). The built stub must also carry the stack protector's failure handler, which only
# code compiled with canaries pulls in.
foreach(var FILE SHIPPED NM)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_image_hardening: ${var} is not set")
  endif()
endforeach()

# The unsigned little-endian number of `size` bytes at `offset` of `file`.
function(read_number file offset size out)
  # file(READ) takes decimal offsets only.
  math(EXPR offset "${offset}")
  file(READ "${file}" hex OFFSET ${offset} LIMIT ${size} HEX)
  string(LENGTH "${hex}" length)
  math(EXPR wanted "${size} * 2")
  if(NOT length EQUAL wanted)
    message(FATAL_ERROR "${file} ends before offset ${offset} + ${size}")
  endif()
  set(value 0)
  math(EXPR last "${size} - 1")
  foreach(i RANGE ${last} 0 -1)
    math(EXPR at "${i} * 2")
    string(SUBSTRING "${hex}" ${at} 2 byte)
    math(EXPR value "(${value} << 8) + 0x${byte}")
  endforeach()
  set(${out} ${value} PARENT_SCOPE)
endfunction()

function(check_image file)
  read_number("${file}" 0 2 mz)
  if(NOT mz EQUAL 23117)  # "MZ"
    message(FATAL_ERROR "${file} is no executable image")
  endif()
  read_number("${file}" 0x3C 4 pe)
  read_number("${file}" ${pe} 4 signature)
  if(NOT signature EQUAL 17744)  # "PE\0\0"
    message(FATAL_ERROR "${file} has no PE signature")
  endif()
  # The file header follows the signature; its characteristics are its last two bytes.
  math(EXPR characteristics_at "${pe} + 4 + 18")
  read_number("${file}" ${characteristics_at} 2 characteristics)
  math(EXPR relocs_stripped "${characteristics} & 0x0001")
  if(NOT relocs_stripped EQUAL 0)
    message(FATAL_ERROR "${file}: the file header says its relocations are stripped (IMAGE_FILE_RELOCS_STRIPPED)")
  endif()

  math(EXPR optional "${pe} + 24")
  read_number("${file}" ${optional} 2 magic)
  if(magic EQUAL 267)  # 0x10B: PE32
    math(EXPR directories "${optional} + 96")
  elseif(magic EQUAL 523)  # 0x20B: PE32+
    math(EXPR directories "${optional} + 112")
  else()
    message(FATAL_ERROR "${file}: unknown optional header magic ${magic}")
  endif()
  math(EXPR dll_characteristics_at "${optional} + 70")
  read_number("${file}" ${dll_characteristics_at} 2 dll_characteristics)
  foreach(flag "0x0040;DYNAMIC_BASE" "0x0100;NX_COMPAT")
    list(GET flag 0 bit)
    list(GET flag 1 name)
    math(EXPR set "${dll_characteristics} & ${bit}")
    if(set EQUAL 0)
      message(FATAL_ERROR "${file}: DllCharacteristics ${dll_characteristics} lack ${name}")
    endif()
  endforeach()

  # Data directory 5: the base relocations, an address and a size.
  math(EXPR count_at "${directories} - 4")
  read_number("${file}" ${count_at} 4 count)
  if(count LESS 6)
    message(FATAL_ERROR "${file} has only ${count} data directories: no base relocations")
  endif()
  math(EXPR relocations_at "${directories} + 5 * 8")
  read_number("${file}" ${relocations_at} 4 relocations_address)
  math(EXPR relocations_size_at "${relocations_at} + 4")
  read_number("${file}" ${relocations_size_at} 4 relocations_size)
  if(relocations_address EQUAL 0 OR relocations_size EQUAL 0)
    message(FATAL_ERROR "${file} carries no base relocations: the loader could not move it")
  endif()
  math(EXPR shown "${dll_characteristics}" OUTPUT_FORMAT HEXADECIMAL)
  message(STATUS "${file}: DllCharacteristics ${shown}, ${relocations_size} bytes of base relocations")
endfunction()

check_image("${FILE}")

check_image("${SHIPPED}")

execute_process(COMMAND ${NM} "${FILE}" RESULT_VARIABLE result OUTPUT_VARIABLE symbols ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${FILE}: ${error}")
endif()
if(NOT symbols MATCHES "__stack_chk_fail")
  message(FATAL_ERROR "${FILE} has no __stack_chk_fail: it was not built with stack canaries")
endif()
