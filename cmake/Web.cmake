# The web build (emscripten): what the desktop build finds as Debian packages comes here from the
# toolchain (WebGL as OpenGL ES, GLFW for the canvas and input, OpenAL for sound)
# and from header-only Debian packages (stb's image, font and Vorbis decoders). The targets keep
# the desktop names, so the engine's and the game's CMake files need no change.
#
# The web install of the engine carries this file, and its package (StayAboardConfig.cmake)
# includes it with STAY_ABOARD_PACKAGE set: a program built against the package gets the same
# targets and link options as the programs built here. STAY_ABOARD_WEB_SUPPORT_DIR is where the
# files named below are (platform/web here, the package's web/ folder there).
if(NOT EMSCRIPTEN OR TARGET stay_aboard_web_runtime)  # the package found a second time
  return()
endif()
if(NOT DEFINED STAY_ABOARD_WEB_SUPPORT_DIR)
  set(STAY_ABOARD_WEB_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR}/../platform/web)
endif()

# Headers from Debian packages that emcc cannot take from /usr/include as a whole (that folder
# also holds the host's C library): a folder of links to just those. Only the engine's own
# sources need them.
if(NOT STAY_ABOARD_PACKAGE)
  include(${CMAKE_CURRENT_LIST_DIR}/HostHeaders.cmake)
  stay_aboard_host_headers(stay_aboard_web_headers web_include
    tiny_gltf.h tiny_obj_loader.h nlohmann stb)
endif()

# WebGL 2, or WebGL 1 where a browser has no WebGL 2, as OpenGL ES 3 / 2 (GLES3/gl3.h): the
# render device's shader backend draws on it, with no emulation of fixed-function OpenGL.
add_library(OpenGL::GL INTERFACE IMPORTED)
target_link_options(OpenGL::GL INTERFACE "SHELL:-s MIN_WEBGL_VERSION=1" "SHELL:-s MAX_WEBGL_VERSION=2"
  "SHELL:-s USE_GLFW=3")
# GLEW is the desktop's extension loader; the web build needs none (tests name it).
add_library(GLEW::GLEW INTERFACE IMPORTED)
if(NOT STAY_ABOARD_PACKAGE)
  target_link_libraries(GLEW::GLEW INTERFACE OpenGL::GL stay_aboard_web_headers)
endif()

# Every web program: the main loop yields to the browser in Flip (asyncify), so programs keep
# their own loops; memory grows as needed; the page reads files and the exit status.
set(STAY_ABOARD_WEB_LINK_OPTIONS
  "SHELL:-s ASYNCIFY=1"
  "SHELL:-s ASYNCIFY_IMPORTS=['stay_aboard_wait_frame','stay_aboard_yield']"
  "SHELL:-s ASYNCIFY_STACK_SIZE=65536"
  "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s INITIAL_MEMORY=67108864"
  "SHELL:-s EXIT_RUNTIME=1"
  "SHELL:-s FORCE_FILESYSTEM=1"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=['FS']"
  "SHELL:-s ENVIRONMENT=web"
  "SHELL:--post-js ${STAY_ABOARD_WEB_SUPPORT_DIR}/main_return.js"
  -lopenal)
# An optimised link runs emscripten's JavaScript optimiser on the system node, which does not look
# in Debian's module folder for the parser it needs (acorn): without NODE_PATH, a Release build of
# any web program fails with "Cannot find module 'acorn'". Every link here gets it.
if(NOT DEFINED ENV{NODE_PATH} AND EXISTS /usr/share/nodejs/acorn)
  set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
endif()
# The platform library links this, so every program that links the engine gets the options.
add_library(stay_aboard_web_runtime INTERFACE IMPORTED)
target_link_options(stay_aboard_web_runtime INTERFACE ${STAY_ABOARD_WEB_LINK_OPTIONS})
