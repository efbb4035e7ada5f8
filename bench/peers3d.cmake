# The 3D peer programs, each built only when its library is installed.
add_executable(bench_peer_gl_objects peers/gl_objects.cpp)
target_compile_options(bench_peer_gl_objects PRIVATE ${ZARVO_WARNINGS})
target_include_directories(bench_peer_gl_objects PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/common)
target_link_libraries(bench_peer_gl_objects PRIVATE PkgConfig::SDL2 PkgConfig::EPOXY PkgConfig::ASSIMP)

find_path(BENCH_IRRLICHT_INCLUDE irrlicht.h PATH_SUFFIXES irrlicht)
find_library(BENCH_IRRLICHT_LIBRARY Irrlicht)
if(BENCH_IRRLICHT_INCLUDE AND BENCH_IRRLICHT_LIBRARY)
  add_executable(bench_peer_irrlicht_objects peers/irrlicht_objects.cpp)
  target_include_directories(bench_peer_irrlicht_objects PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/common)
  # Irrlicht's own headers are not clean under our warnings.
  target_include_directories(bench_peer_irrlicht_objects SYSTEM PRIVATE ${BENCH_IRRLICHT_INCLUDE})
  target_compile_options(bench_peer_irrlicht_objects PRIVATE ${ZARVO_WARNINGS})
  target_link_libraries(bench_peer_irrlicht_objects PRIVATE ${BENCH_IRRLICHT_LIBRARY})
  # Irrlicht 1.8's XML reader declares constructors the C++20 way no longer allows.
  set_target_properties(bench_peer_irrlicht_objects PROPERTIES CXX_STANDARD 17)
endif()

pkg_check_modules(BENCH_OGRE QUIET IMPORTED_TARGET OGRE>=1.12 OGRE-RTShaderSystem>=1.12 OGRE-Bites>=1.12)
if(BENCH_OGRE_FOUND AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/peers/ogre_objects.cpp)
  add_executable(bench_peer_ogre_objects peers/ogre_objects.cpp)
  target_include_directories(bench_peer_ogre_objects PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/common)
  target_compile_options(bench_peer_ogre_objects PRIVATE ${ZARVO_WARNINGS})
  target_link_libraries(bench_peer_ogre_objects PRIVATE PkgConfig::BENCH_OGRE)
endif()
