# GoogleTest built from source, so the native and the Windows builds use the same copy.
set(BRISEL_GTEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest source tree")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${BRISEL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(t gtest gtest_main gmock gmock_main)
  if(TARGET ${t})
    target_link_libraries(${t} PRIVATE brisel_options)
    # g++ 12 gives a false overlap warning inside the library's own string code.
    target_compile_options(${t} PRIVATE -Wno-restrict)
  endif()
endforeach()

# brisel_test_temp_dir(test): a scratch folder of the test's own, so that the files a test writes
# under the test framework's temporary folder never meet those of another run of the same binary
# (its slow half, or a second build tree on the same machine). Native builds only: the Windows
# tests keep the temporary folder wine gives them; there the entry's name, in
# BRISEL_TEST_ENTRY, keeps the two halves of one binary apart (platform/tests/scratch_file.h).
function(brisel_test_temp_dir test)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "BRISEL_TEST_ENTRY=${test}")
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(dir "${CMAKE_BINARY_DIR}/test-tmp/${test}")
  file(MAKE_DIRECTORY "${dir}")
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "TEST_TMPDIR=${dir}/")
endfunction()

# brisel_test(target SOURCES... [LIBS libs...]): one test binary, run as one CTest entry.
# Cross builds run it through CMAKE_CROSSCOMPILING_EMULATOR (wine).
function(brisel_test target)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE brisel_options ${T_LIBS} GTest::gtest_main GTest::gmock)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE BRISEL_TESTDATA_DIR="${BRISEL_TESTDATA_DIR}")
  add_test(NAME ${target} COMMAND ${target} --gtest_filter=-*Slow*:*slow*)
  set_tests_properties(${target} PROPERTIES LABELS "${T_LABELS};quick" TIMEOUT 1200)
  brisel_test_temp_dir(${target})
endfunction()

# brisel_slow_test(target): the deep cases of a test binary (tests named *Slow*), under label "slow".
function(brisel_slow_test target)
  add_test(NAME ${target}_slow COMMAND ${target} --gtest_filter=*Slow*:*slow*)
  set_tests_properties(${target}_slow PROPERTIES LABELS "slow" TIMEOUT 2400)
  brisel_test_temp_dir(${target}_slow)
endfunction()
