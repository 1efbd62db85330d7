# The Windows build (mingw-w64, scripts/build_windows.sh): the libraries the Linux build finds
# as Debian packages come cross-built from Debian's source packages (scripts/windows_deps.sh)
# in STAY_ABOARD_WINDOWS_DEPS, under the target names the Linux build uses, so the other CMake
# files need no change.
if(NOT WIN32)
  return()
endif()
if(NOT STAY_ABOARD_WINDOWS_DEPS OR NOT EXISTS ${STAY_ABOARD_WINDOWS_DEPS}/versions.txt)
  message(FATAL_ERROR "STAY_ABOARD_WINDOWS_DEPS must name the cross-built libraries: configure "
    "with -DSTAY_ABOARD_WINDOWS_DEPS=\"$(scripts/windows_deps.sh)\", or build with "
    "scripts/build_windows.sh (docs/windows.md)")
endif()

find_package(PkgConfig REQUIRED)  # for pkg-config files of the cross-built libraries
set(OpenGL_GL_PREFERENCE LEGACY)
find_package(OpenGL REQUIRED)  # opengl32 and glu32, Windows' own
find_package(GLEW REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(Vorbis CONFIG REQUIRED)

# The names the Linux build gets from pkg-config. SDL2's own pkg-config file would also make
# every program a window-only one (-mwindows) with SDL's WinMain: the programs choose that
# themselves (stay_aboard_window_program, cmake/Dependencies.cmake).
foreach(pair SDL2=SDL2::SDL2 SDL2_TTF=SDL2_ttf::SDL2_ttf VORBISFILE=Vorbis::vorbisfile
    VORBISENC=Vorbis::vorbisenc)
  string(REPLACE "=" ";" pair ${pair})
  list(GET pair 0 name)
  list(GET pair 1 target)
  add_library(PkgConfig::${name} INTERFACE IMPORTED)
  target_link_libraries(PkgConfig::${name} INTERFACE ${target})
  set(${name}_FOUND TRUE)
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/HostHeaders.cmake)
stay_aboard_host_headers(stay_aboard_host_headers host_include
  tiny_gltf.h tiny_obj_loader.h nlohmann)

# GoogleTest for the tests: Debian's googletest package ships its sources; built here.
if(STAY_ABOARD_TESTS AND NOT TARGET GTest::gtest AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)  # older versions make no namespaced names
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()

# The build's programs run under wine, in a wine prefix of the build's own: the asset
# generators at build time, the tests under ctest.
find_program(STAY_ABOARD_WINE wine)
if(NOT STAY_ABOARD_WINE AND (STAY_ABOARD_GAME OR STAY_ABOARD_TESTS OR STAY_ABOARD_EXAMPLES))
  message(FATAL_ERROR "wine not found: the asset generators run under it at build time "
    "(scripts/deps.sh --windows installs it)")
endif()
if(STAY_ABOARD_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine_run.sh
    --prefix ${CMAKE_BINARY_DIR}/wine --deps ${STAY_ABOARD_WINDOWS_DEPS})
endif()
# The same as one line, for the shell tests that start a program themselves: they run it as
# $STAY_ABOARD_EMULATOR PROGRAM, with the test's environment variable of that name.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " STAY_ABOARD_EMULATOR)
