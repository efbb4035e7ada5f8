# Fails when a file outside src/platform/ includes a header of the libraries the platform
# stand-ins are built on: engine modules, public headers, examples and benchmarks reach them only
# through src/platform/. Run by CTest as `PlatformBoundary` (cmake -DROOT=<source dir> -P <this>).
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()
# SDL2, OpenGL (and its EGL/KHR companions), libepoxy, FreeType, fontconfig, stb, libsndfile,
# FluidSynth, assimp, glslang, SPIRV-Cross and zlib.
set(_pattern "^[ \t]*#[ \t]*include[ \t]*[<\"](SDL|GL/|GLES|EGL/|KHR/|epoxy/|ft2build|freetype|fontconfig/|stb|sndfile|fluidsynth|assimp/|glslang/|spirv|zlib)")
file(GLOB_RECURSE _files
  ${ROOT}/src/*.h ${ROOT}/src/*.hpp ${ROOT}/src/*.cpp ${ROOT}/src/*.c
  ${ROOT}/include/*.h
  ${ROOT}/examples/*.h ${ROOT}/examples/*.cpp
  ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp)
set(_stray "")
foreach(_file ${_files})
  file(RELATIVE_PATH _rel ${ROOT} ${_file})
  # The platform layer itself, the peer programs the benchmarks compare us with, and the device
  # benchmark, which sets the graphics stand-in against the same work in plain GL.
  if(_rel MATCHES "^src/platform/" OR _rel MATCHES "^bench/peers/" OR _rel MATCHES "^bench/device/")
    continue()
  endif()
  file(STRINGS ${_file} _lines REGEX "${_pattern}")
  foreach(_line ${_lines})
    string(STRIP "${_line}" _line)
    list(APPEND _stray "${_rel}: ${_line}")
  endforeach()
endforeach()
if(_stray)
  list(JOIN _stray "\n  " _text)
  message(FATAL_ERROR "only src/platform/ may include third-party library headers:\n  ${_text}")
endif()
list(LENGTH _files _count)
message(STATUS "platform boundary holds (${_count} files checked)")
