# `cmake --install`: the public headers, the library, the CMake package (zarvo::zarvo, with a
# version file) and zarvo.pc for pkg-config.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZARVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zarvo)
install(TARGETS zarvo EXPORT zarvoTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zarvo DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(EXPORT zarvoTargets NAMESPACE zarvo:: DESTINATION ${ZARVO_CMAKE_DIR})

if(ZARVO_SHARED)
  set(ZARVO_SHARED_VALUE TRUE)
else()
  set(ZARVO_SHARED_VALUE FALSE)
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zarvoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zarvoConfig.cmake INSTALL_DESTINATION ${ZARVO_CMAKE_DIR})
# While the major number is 0 a minor release may change commands, so 0.1 accepts 0.1.x only.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(_zarvo_compat SameMinorVersion)
else()
  set(_zarvo_compat SameMajorVersion)
endif()
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zarvoConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY ${_zarvo_compat})
install(FILES ${PROJECT_BINARY_DIR}/zarvoConfig.cmake ${PROJECT_BINARY_DIR}/zarvoConfigVersion.cmake
  DESTINATION ${ZARVO_CMAKE_DIR})

# A static library needs its dependencies' libraries on every program's link line (a shared
# one carries them); their compiler flags are not the program's business, so they are listed
# here rather than required.
set(ZARVO_PC_LIBS "")
if(NOT ZARVO_SHARED)
  foreach(_dep SDL2 EPOXY FREETYPE FONTCONFIG SNDFILE SPIRV_CROSS_C)
    foreach(_flag ${${_dep}_LDFLAGS})
      if(_flag MATCHES "^-l")
        string(APPEND ZARVO_PC_LIBS " ${_flag}")
      endif()
    endforeach()
  endforeach()
  # glslang has no pkg-config file: its static libraries, each after those that use it.
  string(APPEND ZARVO_PC_LIBS " -lglslang-default-resource-limits -lSPIRV -lglslang -lMachineIndependent"
         " -lGenericCodeGen -lOSDependent -lOGLCompiler -lSPIRV-Tools-opt -lSPIRV-Tools-link -lSPIRV-Tools")
  string(APPEND ZARVO_PC_LIBS " -lstb -lz -ldl -pthread")
endif()
# Found relative to the file itself, so that the prefix can move (cmake --install --prefix).
file(RELATIVE_PATH _zarvo_pc_up /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" _zarvo_pc_up "${_zarvo_pc_up}")
set(ZARVO_PC_PREFIX "\${pcfiledir}/${_zarvo_pc_up}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/zarvo.pc.in ${PROJECT_BINARY_DIR}/zarvo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zarvo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
