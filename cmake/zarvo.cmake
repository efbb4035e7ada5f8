# Helpers shared by the module and test folders.

set(ZARVO_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# zarvo_module(<name> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# Builds every .cpp below the calling folder into the static library zarvo_<name>.
# Module libraries may depend on each other in cycles (the core's module table calls every
# module's Register, modules call core services); CMake repeats static libraries on the link
# line for that. Third-party libraries are PRIVATE_DEPS of the platform libraries only, so that
# their headers cannot be included anywhere else.
function(zarvo_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER _srcs EXCLUDE REGEX "/demo/")
  set(_target zarvo_${name})
  if(NOT _srcs)
    message(STATUS "zarvo: module ${name} has no sources yet; skipped")
    return()
  endif()
  add_library(${_target} STATIC ${_srcs})
  target_include_directories(${_target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  target_compile_options(${_target} PRIVATE ${ZARVO_WARNINGS})
  # Public commands keep their own stack frames (no tail jumps into the module's code), so that
  # a runtime error report can name the command the program called. Engine modules define their
  # commands beside the code they drive, so every file of theirs keeps them.
  if(NOT name MATCHES "^platform_")
    set_source_files_properties(${_srcs} PROPERTIES COMPILE_OPTIONS -fno-optimize-sibling-calls)
  endif()
  if(ARG_DEPS)
    target_link_libraries(${_target} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${_target} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY ZARVO_LIBRARIES ${_target})
endfunction()

# zarvo_test(<name> [LIBS <targets...>])
# Builds every .cpp in the calling tests folder into test_<name>, run by CTest.
function(zarvo_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(_target test_${name})
  if(NOT _srcs)
    message(STATUS "zarvo: tests ${name} have no sources yet; skipped")
    return()
  endif()
  # Tests reach the engine's internals, which a shared libzarvo hides.
  list(TRANSFORM ARG_LIBS REPLACE "^zarvo$" "zarvo_engine")
  add_executable(${_target} ${_srcs})
  target_compile_options(${_target} PRIVATE ${ZARVO_WARNINGS})
  target_link_libraries(${_target} PRIVATE zarvo_testsupport ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${_target} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ZARVO_HEADLESS=1;SDL_AUDIODRIVER=dummy" TIMEOUT 300)
endfunction()
