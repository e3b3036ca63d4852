# Compiler settings shared by every module.
add_library(brisel_options INTERFACE)
target_compile_options(brisel_options INTERFACE -Wall -Wextra)
if(WIN32)
  target_compile_definitions(brisel_options INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
  # One self-contained exe: no runtime DLL beside it.
  target_link_options(brisel_options INTERFACE -static)
endif()
if(BRISEL_SANITIZE)
  target_compile_options(brisel_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(brisel_options INTERFACE -fsanitize=address,undefined)
  target_compile_definitions(brisel_options INTERFACE BRISEL_SANITIZED=1)
endif()
find_package(Threads REQUIRED)
target_link_libraries(brisel_options INTERFACE Threads::Threads)

# brisel_module(name SOURCES...): a static library with the project's settings.
function(brisel_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC brisel_options)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

function(brisel_executable name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE brisel_options)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()
