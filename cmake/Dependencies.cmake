# Third-party libraries, all from Debian packages (see README.md). The web build takes its own
# (cmake/Web.cmake); the Windows build takes them cross-built (cmake/Windows.cmake).

# A program with a window of its own: on Windows it opens no console window beside it when
# started from Explorer (its fatal errors show in a message box).
function(stay_aboard_window_program target)
  if(WIN32)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
endfunction()

if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/Web.cmake)
  return()
endif()
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/Windows.cmake)
  return()
endif()
find_package(PkgConfig REQUIRED)
set(OpenGL_GL_PREFERENCE LEGACY)
find_package(OpenGL REQUIRED)
find_package(GLEW REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(VORBISENC IMPORTED_TARGET vorbisenc)

# Model parsers, used header-only: the engine compiles their code itself (engine/model/gltf.cpp,
# obj.cpp), so every build, the fuzz build included, instruments them like our own code.
foreach(header tiny_gltf.h tiny_obj_loader.h nlohmann/json.hpp)
  find_path(found_${header} ${header})
  if(NOT found_${header})
    message(FATAL_ERROR "${header} not found: install libtinygltf-dev, libtinyobjloader-dev and "
      "nlohmann-json3-dev (scripts/deps.sh does)")
  endif()
endforeach()
