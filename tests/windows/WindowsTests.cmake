# The unit tests as Windows programs (MinGW-w64 cross builds), run under Wine
# through CMAKE_CROSSCOMPILING_EMULATOR.
#
# GoogleTest is built from the source Debian's libgtest-dev ships, with the
# same compiler as the tests.
set(KESTRIX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree for cross builds")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${KESTRIX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
# (its own build defines the GTest:: names the tests link)

# Test folders that run on Windows: the end-to-end suites and the C host run
# the simulator in-process as on Linux; the terminal shell, the simulator's
# own tests and the load tests stay on Linux.
set(KESTRIX_WINDOWS_TEST_DIRS platform parsing requests store logging engine cipher transport windows
  acceptance faults security capi)

# Helpers built on POSIX-only calls (fork, pipes), which Windows builds
# leave out; the tests that use them are left out of the Windows programs.
set(KESTRIX_POSIX_ONLY_SUPPORT "ChildProcess")

# True in var when text includes a POSIX-only helper or a POSIX system
# header, itself or through the tests' own headers it includes
# (followed depth levels deep).
function(kestrix_posix_only_text text depth var)
  set(${var} TRUE PARENT_SCOPE)
  if(text MATCHES "tests/support/(${KESTRIX_POSIX_ONLY_SUPPORT})\\.h" OR
     text MATCHES "#include <(poll|fcntl|netdb|sys/[a-z]+|arpa/[a-z]+|netinet/[a-z]+)\\.h>")
    return()
  endif()
  if(depth GREATER 0)
    string(REGEX MATCHALL "#include \"tests/[A-Za-z0-9_/]+\\.h\"" local_includes "${text}")
    math(EXPR next "${depth} - 1")
    foreach(line IN LISTS local_includes)
      string(REGEX REPLACE "#include \"(.*)\"" "\\1" header "${line}")
      if(EXISTS ${PROJECT_SOURCE_DIR}/${header})
        file(READ ${PROJECT_SOURCE_DIR}/${header} header_text)
        kestrix_posix_only_text("${header_text}" ${next} found)
        if(found)
          return()
        endif()
      endif()
    endforeach()
  endif()
  set(${var} FALSE PARENT_SCOPE)
endfunction()

# Drops from the list named by var the sources that are POSIX-only as above.
function(kestrix_windows_test_sources var)
  set(kept "")
  foreach(source IN LISTS ${var})
    file(READ ${source} text)
    kestrix_posix_only_text("${text}" 2 posix_only)
    if(NOT posix_only)
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# ---- the one unit test program ----
# Every test folder listed above without a CMakeLists.txt of its own joins
# one program, kestrix_windows_unit_tests: each statically linked program
# costs a link of tens of megabytes, and each Wine start about a second of
# CPU, so one program started a few times beats one per folder started once
# per test case.
set_property(GLOBAL PROPERTY KESTRIX_WINDOWS_UNIT_SOURCES "")
set_property(GLOBAL PROPERTY KESTRIX_WINDOWS_UNIT_LIBRARIES "")

# kestrix_windows_collect_tests(<folder name> <sources>): the folder's tests
# join the unit test program, linked with the folder's library if it has one.
function(kestrix_windows_collect_tests name sources)
  set_property(GLOBAL APPEND PROPERTY KESTRIX_WINDOWS_UNIT_SOURCES ${sources})
  if(TARGET kestrix_${name})
    set_property(GLOBAL APPEND PROPERTY KESTRIX_WINDOWS_UNIT_LIBRARIES kestrix_${name})
  endif()
endfunction()

set(KESTRIX_WINDOWS_TEST_SHARDS 4 CACHE STRING
  "Wine processes each Windows test program is split into (GoogleTest shards), run side by side by ctest -j")

# Started before any shard: the first Wine processes of a prefix start
# Wine's own services, and programs started side by side during that wait
# for each other now and then until they time out.
add_test(NAME Windows.WineStarts COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit)
set_tests_properties(Windows.WineStarts PROPERTIES FIXTURES_SETUP kestrix_wine TIMEOUT 300)

# kestrix_windows_end_on_crash(<program>): the program ends at once on a
# crash, saying so, instead of waiting in Wine's debugger until its time limit.
function(kestrix_windows_end_on_crash target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/windows/EndOnCrash.cpp)
endfunction()

# kestrix_windows_add_tests(<test program>): ctest entries for a Windows
# test program: KESTRIX_WINDOWS_TEST_SHARDS entries, each one Wine process
# running its share of the test cases (GoogleTest's round-robin sharding).
# Each shard runs its own hard link of the program, in a folder of its own
# (<program>-shards/<n>/bin/), so the log folder beside it (the default the
# log tests check, <n>/log/) is its own too and shards running side by side
# never write one another's day files. For any test folder: a folder with
# its own CMakeLists.txt calls this for its programs in place of
# gtest_discover_tests.
function(kestrix_windows_add_tests target)
  kestrix_windows_end_on_crash(${target})
  math(EXPR last "${KESTRIX_WINDOWS_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(bin ${CMAKE_CURRENT_BINARY_DIR}/${target}-shards/${shard}/bin)
    set(link ${bin}/${target}${CMAKE_EXECUTABLE_SUFFIX})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${link}
      COMMAND ${CMAKE_COMMAND} -E create_hardlink $<TARGET_FILE:${target}> ${link}
      VERBATIM)
    set(test ${target}.shard${shard})
    add_test(NAME ${test} COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${link})
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "GTEST_BRIEF=1;GTEST_TOTAL_SHARDS=${KESTRIX_WINDOWS_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}"
      WORKING_DIRECTORY ${bin} FIXTURES_REQUIRED kestrix_wine TIMEOUT 900)
  endforeach()
endfunction()

# Called after the folders are read: the unit test program and its entries.
function(kestrix_windows_unit_program)
  get_property(sources GLOBAL PROPERTY KESTRIX_WINDOWS_UNIT_SOURCES)
  get_property(libraries GLOBAL PROPERTY KESTRIX_WINDOWS_UNIT_LIBRARIES)
  if(NOT sources)
    return()
  endif()
  add_executable(kestrix_windows_unit_tests ${sources})
  # test sources share helper names (each in its own unnamed namespace)
  set_target_properties(kestrix_windows_unit_tests PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(kestrix_windows_unit_tests PRIVATE ${libraries} kestrix_test_support GTest::gtest_main)
  kestrix_test_uses_pch(kestrix_windows_unit_tests)
  kestrix_windows_add_tests(kestrix_windows_unit_tests)
  if(TARGET kestrix-windows-tests)
    add_dependencies(kestrix-windows-tests kestrix_windows_unit_tests)
  endif()
endfunction()
