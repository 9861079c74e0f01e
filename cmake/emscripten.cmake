# Builds the web page (web/): the converter and the probe compiled to WebAssembly with Debian's
# emscripten (package emscripten), the general way alone:
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
#   cmake --build build-web
# The page lands in build-web/quillon-web/ (and build-web/quillon-web.zip, with the target
# quillon_web_zip). Where node is not Debian's, emscripten's acorn is found with
# NODE_PATH=/usr/share/nodejs.
find_program(QUILLON_EMCC emcc PATHS /usr/bin /usr/lib/emscripten)
if(NOT QUILLON_EMCC)
  message(FATAL_ERROR "emcc not found (Debian: apt-get install emscripten)")
endif()
get_filename_component(emcc_real "${QUILLON_EMCC}" REALPATH)
get_filename_component(emscripten_root "${emcc_real}" DIRECTORY)
foreach(candidate "${emscripten_root}" /usr/share/emscripten)
  if(EXISTS "${candidate}/cmake/Modules/Platform/Emscripten.cmake")
    include("${candidate}/cmake/Modules/Platform/Emscripten.cmake")
    break()
  endif()
endforeach()
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "emscripten's Emscripten.cmake not found beside ${QUILLON_EMCC}")
endif()

# WebAssembly has no fast way of its own, and no GoogleTest.
set(QUILLON_FAST_WAY OFF CACHE STRING "" FORCE)
set(QUILLON_BUILD_TESTS OFF CACHE BOOL "" FORCE)
