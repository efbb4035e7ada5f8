# The engine as programs link it: every module's objects in one libzarvo (static by default,
# shared with ZARVO_SHARED), its third-party libraries private, only include/ public.
# zarvo_engine is the same code as separate module libraries for the tests, the demo and the
# benchmarks, which also reach the engine's internals.
include(GNUInstallDirs)

get_property(_zarvo_modules GLOBAL PROPERTY ZARVO_LIBRARIES)
set(_zarvo_objects "")
set(_zarvo_outside "")
foreach(_lib ${_zarvo_modules})
  list(APPEND _zarvo_objects $<TARGET_OBJECTS:${_lib}>)
  get_target_property(_deps ${_lib} LINK_LIBRARIES)
  if(NOT _deps)
    continue()
  endif()
  foreach(_dep ${_deps})
    if(_dep STREQUAL "zarvo_stb")
      list(APPEND _zarvo_outside ${STB_LIBRARY})
    elseif(NOT _dep MATCHES "zarvo_")  # module libraries, also inside generator expressions
      list(APPEND _zarvo_outside ${_dep})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES _zarvo_outside)

if(ZARVO_SHARED)
  add_library(zarvo SHARED ${_zarvo_objects})
  # While the major number is 0 a minor release may change commands, so the soname carries both.
  set_target_properties(zarvo PROPERTIES VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
else()
  add_library(zarvo STATIC ${_zarvo_objects})
endif()
add_library(zarvo::zarvo ALIAS zarvo)
# Relative relocations packed (DT_RELR, glibc 2.36): a program maps about 0.3 MB less of
# relocation table. Our own programs link the static library with it; users choose for theirs.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" ZARVO_PACKED_RELOCS)
if(ZARVO_PACKED_RELOCS AND ZARVO_SHARED)
  target_link_options(zarvo PRIVATE "LINKER:-z,pack-relative-relocs")
elseif(ZARVO_PACKED_RELOCS)
  target_link_options(zarvo INTERFACE "$<BUILD_INTERFACE:LINKER:-z,pack-relative-relocs>")
endif()
set_target_properties(zarvo PROPERTIES LINKER_LANGUAGE CXX EXPORT_NAME zarvo)
target_link_libraries(zarvo PRIVATE ${_zarvo_outside})
target_include_directories(zarvo INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(zarvo INTERFACE cxx_std_20)

# The core calls into the modules and the modules into the core: link the module libraries as
# one group so that the linker resolves references in both directions.
add_library(zarvo_engine INTERFACE)
list(JOIN _zarvo_modules "," _zarvo_group)
target_link_libraries(zarvo_engine INTERFACE "$<LINK_GROUP:RESCAN,${_zarvo_group}>")
target_include_directories(zarvo_engine INTERFACE ${PROJECT_SOURCE_DIR}/include)
