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

# Helpers built on POSIX-only calls (fork, pipes, POSIX sockets) or on the
# simulator, which Windows builds leave out; the tests that use them are left
# out of the Windows programs.
set(KESTRIX_POSIX_ONLY_SUPPORT
  "ChildProcess|CipherClient|LoopbackConnect|RawClient|SimBooks")

# True in var when text includes a POSIX-only helper, the simulator or a
# POSIX system header, itself or through the tests' own headers it includes
# (followed depth levels deep).
function(kestrix_posix_only_text text depth var)
  set(${var} TRUE PARENT_SCOPE)
  if(text MATCHES "tests/support/(${KESTRIX_POSIX_ONLY_SUPPORT})\\.h" OR text MATCHES "#include \"sim/" OR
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
