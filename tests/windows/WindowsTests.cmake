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

# Test folders that run on Windows: the terminal shell, the simulator and
# the end-to-end suites stay on Linux (the end-to-end suites drive a Windows
# host against the native simulator instead, see tests/windows/).
set(KESTRIX_WINDOWS_TEST_DIRS platform parsing requests store logging engine cipher transport windows)

# Helpers built on POSIX-only calls (fork, pipes, POSIX sockets); the tests
# that use them are left out of the Windows programs.
set(KESTRIX_POSIX_ONLY_SUPPORT
  "ChildProcess|CipherClient|LoopbackConnect|RawClient")

# Drops from the list named by var the sources that include a POSIX-only
# helper or a POSIX system header.
function(kestrix_windows_test_sources var)
  set(kept "")
  foreach(source IN LISTS ${var})
    file(READ ${source} text)
    if(text MATCHES "tests/support/(${KESTRIX_POSIX_ONLY_SUPPORT})\\.h" OR
       text MATCHES "#include <(poll|fcntl|netdb|sys/[a-z]+|arpa/[a-z]+|netinet/[a-z]+)\\.h>")
      continue()
    endif()
    list(APPEND kept ${source})
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()
