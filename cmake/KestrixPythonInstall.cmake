# Installs the Python package into the site folder of the install prefix, never
# outside it: the site folder that prefix's own interpreter uses when the
# prefix has one (a virtual environment), else <prefix>/lib/pythonX.Y/site-packages
# (KESTRIX_PYTHON_SITE_DIR, when set, instead). Writes the package's dist-info (so
# pip lists and removes it and importlib.metadata knows its version) and
# _install.py (where the library and the simulator went). When the folder is
# not on that interpreter's search path, says the one line to add.
# Set by the caller: KESTRIX_PY (the interpreter found), KESTRIX_PY_SOURCE (python/),
# KESTRIX_PY_GENERATED (the build's _generated.py, may not exist), KESTRIX_PY_SITE,
# KESTRIX_PY_LIBDIR, KESTRIX_PY_BINDIR, KESTRIX_PY_VERSION.
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(python "${KESTRIX_PY}")
if(EXISTS "${prefix}/bin/python3")
  set(python "${prefix}/bin/python3")
endif()
set(site "${KESTRIX_PY_SITE}")
if(site STREQUAL "")
  if(python STREQUAL "${prefix}/bin/python3")
    execute_process(COMMAND "${python}" -c "import sysconfig; print(sysconfig.get_path('purelib'))"
      OUTPUT_VARIABLE site OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT site MATCHES "^${prefix}/")
    execute_process(COMMAND "${python}" -c
      "import sys, sysconfig; print(sysconfig.get_path('purelib', 'posix_prefix', {'base': sys.argv[1], 'platbase': sys.argv[1]}))"
      "${prefix}" OUTPUT_VARIABLE site OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
endif()
set(root "$ENV{DESTDIR}${site}")

file(INSTALL "${KESTRIX_PY_SOURCE}/kestrix" DESTINATION "${site}" PATTERN __pycache__ EXCLUDE)
if(EXISTS "${KESTRIX_PY_GENERATED}")
  file(INSTALL "${KESTRIX_PY_GENERATED}" DESTINATION "${site}/kestrix")
endif()
file(WRITE "${root}/kestrix/_install.py"
  "LIBDIR = '${prefix}/${KESTRIX_PY_LIBDIR}'\nBINDIR = '${prefix}/${KESTRIX_PY_BINDIR}'\n")

set(info "kestrix-${KESTRIX_PY_VERSION}.dist-info")
file(REMOVE_RECURSE "${root}/${info}")
file(WRITE "${root}/${info}/METADATA"
  "Metadata-Version: 2.1\nName: kestrix\nVersion: ${KESTRIX_PY_VERSION}\nRequires-Python: >=3.11\n")
file(WRITE "${root}/${info}/INSTALLER" "cmake\n")
file(WRITE "${root}/${info}/top_level.txt" "kestrix\n")
file(GLOB_RECURSE files RELATIVE "${root}" "${root}/kestrix/*" "${root}/${info}/*")
list(FILTER files EXCLUDE REGEX "__pycache__")
set(record "")
foreach(file IN LISTS files)
  string(APPEND record "${file},,\n")
endforeach()
file(WRITE "${root}/${info}/RECORD" "${record}${info}/RECORD,,\n")

if("$ENV{DESTDIR}" STREQUAL "")
  execute_process(COMMAND "${python}" -c "import sys; print(sys.argv[1] in sys.path)" "${site}"
    OUTPUT_VARIABLE on_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT on_path STREQUAL "True")
    message(STATUS "The Python package is in ${site}, which ${python} does not search; add it with:\n"
      "  export PYTHONPATH=\"${site}\${PYTHONPATH:+:\$PYTHONPATH}\"")
  endif()
endif()
