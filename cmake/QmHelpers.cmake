# qm_add_folder_library(NAME FOLDER [PUBLIC_LINK libs...] [PRIVATE_LINK libs...])
# Builds every .cpp of FOLDER into a static library. A folder without sources yet
# becomes an interface library, so the dependency graph stays the same while the
# folder fills up.
function(qm_add_folder_library name folder)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LINK;PRIVATE_LINK" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${folder} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINK} PRIVATE ${ARG_PRIVATE_LINK})
    qm_unity(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/${folder} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LINK})
  endif()
endfunction()

# qm_unity(TARGET)
# Compiles a library's sources in unity batches when QM_UNITY is on. A source that
# cannot share a translation unit (it defines macros or file-local names that
# would leak into its neighbours) is kept apart with
#   set_source_files_properties(FILE PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
function(qm_unity target)
  if(QM_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${QM_UNITY_BATCH_SIZE})
  endif()
endfunction()

# Headers that nearly every test source includes: compiled once per test
# executable instead of once per source file.
set(QM_TEST_PCH_HEADERS
    <gtest/gtest.h> <string> <vector> <memory> <functional> <map> <set>
    <thread> <atomic> <chrono> <fstream> <sstream> <algorithm>)

# qm_add_test_executable(NAME FOLDERS folders... LINK libs... [PCH headers...])
# One GoogleTest executable over every .cpp of the given test folders; skipped when
# the folders hold no test yet. PCH names heavy headers of the executable's own
# area (as <path>) that join the common precompiled header.
function(qm_add_test_executable name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;LINK;PCH" ${ARGN})
  set(_srcs)
  foreach(f ${ARG_FOLDERS})
    file(GLOB _s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${f}/*.cpp)
    list(APPEND _srcs ${_s})
  endforeach()
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  # A sanitizer build's test program as PIE carries millions of relative
  # relocations that the loader applies again in every test process (a test
  # process each test); linked at a fixed address they are resolved at link time.
  if(QM_SANITIZE)
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  target_precompile_headers(${name} PRIVATE ${QM_TEST_PCH_HEADERS} ${ARG_PCH})
  # The tests' environment goes through env(1) rather than ctest's ENVIRONMENT:
  # gtest_discover_tests passes only the first entry of a list property on, and
  # this way the run that lists the tests gets the sanitizer settings as well.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${QM_TEST_ENVIRONMENT}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
