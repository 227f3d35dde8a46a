# Kestrix @VERSION@ meets a request for a version of the same major number
# and not newer than itself (find_package(Kestrix 0.2)).
set(PACKAGE_VERSION "@VERSION@")
string(REGEX MATCH "^[0-9]+" _kestrix_major "${PACKAGE_VERSION}")
if(PACKAGE_FIND_VERSION STREQUAL "" OR
   (PACKAGE_FIND_VERSION_MAJOR STREQUAL _kestrix_major AND PACKAGE_FIND_VERSION VERSION_LESS_EQUAL PACKAGE_VERSION))
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
  if(PACKAGE_FIND_VERSION VERSION_EQUAL PACKAGE_VERSION)
    set(PACKAGE_VERSION_EXACT TRUE)
  endif()
endif()
unset(_kestrix_major)
