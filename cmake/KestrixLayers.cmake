# The engine's layers, bottom to top, one static library per folder. A folder
# may include only the folders listed for it (all below it) and the public
# headers of those layers; its library links exactly those folders' libraries.
#
# Each folder compiles against an include root of its own in the build tree,
# made of links to what it may include and nothing else, so an include of an
# upper layer fails to build ("No such file or directory").
#
# The table is data: KESTRIX_LAYER_<folder>_BELOW lists what the folder may
# include and links; KESTRIX_LAYER_<folder>_HEADERS lists the headers of
# include/kestrix that belong to the folder's layer.

set(KESTRIX_LAYERS platform logging cipher transport store parsing requests engine capi)

set(KESTRIX_LAYER_platform_BELOW "")
set(KESTRIX_LAYER_logging_BELOW platform)
set(KESTRIX_LAYER_cipher_BELOW platform)
set(KESTRIX_LAYER_transport_BELOW platform logging cipher)
set(KESTRIX_LAYER_store_BELOW platform logging)
set(KESTRIX_LAYER_parsing_BELOW platform logging store)
set(KESTRIX_LAYER_requests_BELOW platform logging store)
set(KESTRIX_LAYER_engine_BELOW platform logging cipher transport store parsing requests)
# The C interface: the engine for C hosts and other languages.
set(KESTRIX_LAYER_capi_BELOW platform logging cipher transport store parsing requests engine)
# The simulator stands beside the engine's layers, on platform and cipher.
set(KESTRIX_LAYER_sim_BELOW platform cipher)

set(KESTRIX_LAYER_platform_HEADERS Export.h CString.h CArray.h CMap.h RecursiveLock.h SocketHandle.h Version.h)
set(KESTRIX_LAYER_logging_HEADERS LogState.h)
set(KESTRIX_LAYER_cipher_HEADERS "")
set(KESTRIX_LAYER_transport_HEADERS NetConnection.h CipherTrust.h)
set(KESTRIX_LAYER_store_HEADERS Records.h DataStore.h)
set(KESTRIX_LAYER_parsing_HEADERS "")
set(KESTRIX_LAYER_requests_HEADERS Actions.h Outcome.h)
set(KESTRIX_LAYER_engine_HEADERS Kestrix.h Events.h)
set(KESTRIX_LAYER_capi_HEADERS kestrix_c.h)
set(KESTRIX_LAYER_sim_HEADERS "")

# Every public header belongs to exactly one layer.
file(GLOB kestrix_public_headers RELATIVE ${PROJECT_SOURCE_DIR}/include/kestrix CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/include/kestrix/*.h)
set(kestrix_placed_headers "")
foreach(layer IN LISTS KESTRIX_LAYERS)
  list(APPEND kestrix_placed_headers ${KESTRIX_LAYER_${layer}_HEADERS})
endforeach()
foreach(header IN LISTS kestrix_public_headers)
  list(FIND kestrix_placed_headers ${header} kestrix_header_at)
  if(kestrix_header_at EQUAL -1)
    message(FATAL_ERROR "include/kestrix/${header} belongs to no layer: add it to cmake/KestrixLayers.cmake")
  endif()
endforeach()

# kestrix_layer_root(<folder>): makes <build>/layers/<folder>/ holding links
# to the folder itself, the folders below it and their public headers, and
# sets KESTRIX_LAYER_ROOT to it.
function(kestrix_layer_root folder)
  set(root ${PROJECT_BINARY_DIR}/layers/${folder})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/kestrix)
  foreach(visible IN LISTS KESTRIX_LAYER_${folder}_BELOW folder)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${visible} ${root}/${visible} SYMBOLIC)
    foreach(header IN LISTS KESTRIX_LAYER_${visible}_HEADERS)
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/include/kestrix/${header} ${root}/kestrix/${header} SYMBOLIC)
    endforeach()
  endforeach()
  set(KESTRIX_LAYER_ROOT ${root} PARENT_SCOPE)
endfunction()

# The standard headers most of the layers' sources include, compiled once per
# layer library when KESTRIX_PCH is on: a first build spends much of its time
# parsing these again in every source. Not in a unity build (CMAKE_UNITY_BUILD):
# there a folder is one to three units, each parsing them once, and making the
# header costs more than it saves.
set(KESTRIX_PCH_HEADERS <string> <string_view> <vector> <memory> <mutex> <atomic> <map> <chrono>
  <functional> <algorithm> <deque> <thread> <cstdint> <cstdio> <cstring>)

# Sources that define an internal name a neighbour in their folder defines too: a unity build
# (CMAKE_UNITY_BUILD, as make demo builds) compiles each of them on its own.
set(KESTRIX_UNITY_ALONE capi/CallInfo.cpp capi/FamilyTable.cpp)
list(TRANSFORM KESTRIX_UNITY_ALONE PREPEND ${PROJECT_SOURCE_DIR}/)
set_source_files_properties(${KESTRIX_UNITY_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# kestrix_layer_library(<folder> <target> [sources...]): the folder's static
# library, compiled against its own include root and linking the libraries of
# the folders below it. Nothing of its include root reaches who links it.
function(kestrix_layer_library folder target)
  kestrix_layer_root(${folder})
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} PRIVATE ${KESTRIX_LAYER_ROOT})
  target_compile_definitions(${target} PRIVATE KESTRIX_BUILDING_LIBRARY)
  if(KESTRIX_PCH AND NOT CMAKE_UNITY_BUILD)
    target_precompile_headers(${target} PRIVATE ${KESTRIX_PCH_HEADERS})
  endif()
  foreach(below IN LISTS KESTRIX_LAYER_${folder}_BELOW)
    target_link_libraries(${target} PUBLIC kestrix_${below})
  endforeach()
endfunction()
