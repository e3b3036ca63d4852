# The stand-in firmware in its seven behaviours, assembled with the 68000 binutils at build
# time, linked at 0 into a 64 KB binary and embedded as brisel::amsterdam::test::kStandIn<mode>. Without the assembler the
# stand-in, the tests that need it and the bench are left out, with a message.
find_program(BRISEL_M68K_AS m68k-linux-gnu-as)
find_program(BRISEL_M68K_LD m68k-linux-gnu-ld)
find_program(BRISEL_M68K_OBJCOPY m68k-linux-gnu-objcopy)
set(AMSTERDAM_STANDIN_DIR "${CMAKE_CURRENT_BINARY_DIR}/standin")
set(standin_src "${CMAKE_CURRENT_SOURCE_DIR}/tests/standin")
if(BRISEL_M68K_AS AND BRISEL_M68K_LD AND BRISEL_M68K_OBJCOPY)
  set(standin_sources "")
  foreach(mode IN ITEMS 0 1 2 3 4 5 6)
    set(obj "${AMSTERDAM_STANDIN_DIR}/standin${mode}.o")
    set(bin "${AMSTERDAM_STANDIN_DIR}/standin${mode}.bin")
    set(src "${AMSTERDAM_STANDIN_DIR}/standin${mode}_image.cpp")
    add_custom_command(OUTPUT "${bin}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${AMSTERDAM_STANDIN_DIR}"
      COMMAND "${BRISEL_M68K_AS}" -m68000 --register-prefix-optional --defsym MODE=${mode}
              -o "${obj}" "${standin_src}/standin.s"
      COMMAND "${BRISEL_M68K_LD}" -Ttext=0 -e 0 -o "${obj}.elf" "${obj}"
      COMMAND "${BRISEL_M68K_OBJCOPY}" -O binary "${obj}.elf" "${bin}"
      DEPENDS "${standin_src}/standin.s"
      COMMENT "Assembling the Amsterdam stand-in firmware (mode ${mode})" VERBATIM)
    add_custom_command(OUTPUT "${src}"
      COMMAND "${CMAKE_COMMAND}" -DINPUT=${bin} -DOUTPUT=${src} -DNAME=kStandIn${mode}
              -DNAMESPACE=brisel::amsterdam::test -P "${CMAKE_SOURCE_DIR}/cmake/embed_bytes.cmake"
      DEPENDS "${bin}" "${CMAKE_SOURCE_DIR}/cmake/embed_bytes.cmake" VERBATIM)
    list(APPEND standin_sources "${src}")
  endforeach()
  add_library(amsterdam_standin STATIC ${standin_sources})
  target_link_libraries(amsterdam_standin PRIVATE brisel_options)
else()
  message(STATUS "m68k-linux-gnu-as not found (package binutils-m68k-linux-gnu): the Amsterdam stand-in firmware, its tests and amsterdam_bench are left out")
endif()
