# The boundary check itself: in a scratch tree, every library's header included outside
# src/platform/ (engine module, public header, example, benchmark) is reported, while the same
# include inside src/platform/ and the engine's own headers are not.
# cmake -DCHECK=<check_platform_boundary.cmake> -DWORK=<scratch folder> -P <this>
if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "CHECK and WORK must be set")
endif()
file(REMOVE_RECURSE ${WORK})

# One stray file per header form the platform libraries are reached by.
set(_strays
  "src/sprites/sdl.cpp|#include <SDL.h>"
  "src/sprites/sdl2.cpp|#include \"SDL2/SDL_video.h\""
  "src/display/gl.cpp|#include <GL/gl.h>"
  "src/display/epoxy.cpp|  #  include <epoxy/gl.h>"
  "src/text/ft2build.cpp|#include <ft2build.h>"
  "src/text/freetype2.h|#include <freetype2/freetype/freetype.h>"
  "src/text/fontconfig.cpp|#include <fontconfig/fontconfig.h>"
  "src/images/stb.cpp|#include <stb_image.h>"
  "src/images/stb_dir.cpp|#include <stb/stb_image_write.h>"
  "src/sound/sndfile.cpp|#include <sndfile.h>"
  "src/music/fluidsynth.cpp|#include <fluidsynth.h>"
  "src/objects/assimp.cpp|#include <assimp/Importer.hpp>"
  "src/objects/glslang.cpp|#include <glslang/Public/ShaderLang.h>"
  "src/objects/spirv_cross.cpp|#include <spirv_cross/spirv_cross_c.h>"
  "src/objects/zlib.cpp|#include <zlib.h>"
  "include/zarvo/leak.h|#include <SDL.h>"
  "examples/leak.cpp|#include <epoxy/gl.h>"
  "bench/leak/leak.cpp|#include <sndfile.h>")
# Includes that are allowed: the platform layer, and ordinary headers elsewhere.
set(_allowed
  "src/platform/gfx/device.cpp|#include <SDL.h>"
  "src/platform/models/reader.cpp|#include <zlib.h>"
  "src/sprites/plain.cpp|#include <string>\n#include \"platform/gfx/device.h\"\n// #include <SDL.h> in a comment")

foreach(_entry ${_strays} ${_allowed})
  string(REPLACE "|" ";" _parts "${_entry}")
  list(GET _parts 0 _path)
  list(GET _parts 1 _text)
  string(REPLACE "\\n" "\n" _text "${_text}")
  file(WRITE ${WORK}/${_path} "${_text}\n")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${CHECK} RESULT_VARIABLE _result OUTPUT_VARIABLE _out
                ERROR_VARIABLE _out)
set(_faults "")
if(_result EQUAL 0)
  list(APPEND _faults "the check passed a tree with stray includes")
endif()
foreach(_entry ${_strays})
  string(REPLACE "|" ";" _parts "${_entry}")
  list(GET _parts 0 _path)
  string(FIND "${_out}" "${_path}:" _at)
  if(_at EQUAL -1)
    list(APPEND _faults "not reported: ${_path}")
  endif()
endforeach()
foreach(_entry ${_allowed})
  string(REPLACE "|" ";" _parts "${_entry}")
  list(GET _parts 0 _path)
  string(FIND "${_out}" "${_path}:" _at)
  if(NOT _at EQUAL -1)
    list(APPEND _faults "reported although allowed: ${_path}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(_faults)
  list(JOIN _faults "\n  " _text)
  message(FATAL_ERROR "${_text}\nthe check said:\n${_out}")
endif()
