# The MM IV stand-in firmware in its five behaviours, assembled and embedded at build time
# as brisel::mm4::test::kStandIn<mode>: 0 moves on ENT, 1 never searches, 2 book move,
# 3 refuses POS, 4 wrong level.
set(mm4_standin_dir "${CMAKE_CURRENT_LIST_DIR}")
set(mm4_standin_sources "")
foreach(mode IN ITEMS 0 1 2 3 4)
  set(obj "${CMAKE_CURRENT_BINARY_DIR}/standin${mode}.o")
  set(bin "${CMAKE_CURRENT_BINARY_DIR}/standin${mode}.bin")
  set(src "${CMAKE_CURRENT_BINARY_DIR}/standin${mode}_image.cpp")
  add_custom_command(OUTPUT "${bin}"
    COMMAND "${BRISEL_CA65}" -D STANDIN_MODE=${mode} -o "${obj}" "${mm4_standin_dir}/standin.s"
    COMMAND "${BRISEL_LD65}" -C "${mm4_standin_dir}/standin.cfg" -o "${bin}" "${obj}"
    DEPENDS "${mm4_standin_dir}/standin.s" "${mm4_standin_dir}/standin.cfg"
    COMMENT "Assembling the MM IV stand-in firmware (mode ${mode})" VERBATIM)
  add_custom_command(OUTPUT "${src}"
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${bin} -DOUTPUT=${src} -DNAME=kStandIn${mode}
            -P "${mm4_standin_dir}/embed.cmake"
    DEPENDS "${bin}" "${mm4_standin_dir}/embed.cmake" VERBATIM)
  list(APPEND mm4_standin_sources "${src}")
endforeach()
add_library(mm4_standin STATIC ${mm4_standin_sources})
target_link_libraries(mm4_standin PRIVATE brisel_options)

if(BRISEL_TESTS AND NOT CMAKE_CROSSCOMPILING)
  # The stand-in carries the real image's identity facts: the build-time check passes it.
  set(fact_args "")
  foreach(fact IN LISTS mm4_facts)
    list(APPEND fact_args --fact "${fact}")
  endforeach()
  add_test(NAME mm4_romingest_accepts_standin
           COMMAND romingest --unit mm4 --machine "Mephisto MM IV" --base 0x8000
                   --file mm4.bin "${CMAKE_CURRENT_BINARY_DIR}/standin0.bin" 32768
                   ${fact_args} --digest-basis ${mm4_digest_basis} --digest-form before-last
                   --output "${CMAKE_CURRENT_BINARY_DIR}/standin_checked.cpp")
  set_tests_properties(mm4_romingest_accepts_standin PROPERTIES LABELS quick)
endif()
