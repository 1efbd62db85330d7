# The web build (emscripten): what the desktop build finds as Debian packages comes here from the
# toolchain (OpenGL 1.x emulation over WebGL, GLFW for the canvas and input, OpenAL for sound)
# and from header-only Debian packages (stb's image, font and Vorbis decoders). The targets keep
# the desktop names, so the engine's and the game's CMake files need no change.
if(NOT EMSCRIPTEN)
  return()
endif()

# Headers from Debian packages that emcc cannot take from /usr/include as a whole (that folder
# also holds the host's C library): a folder of links to just those.
set(STAY_ABOARD_WEB_INCLUDE ${CMAKE_BINARY_DIR}/web_include)
file(MAKE_DIRECTORY ${STAY_ABOARD_WEB_INCLUDE})
foreach(header tiny_gltf.h tiny_obj_loader.h nlohmann stb)
  if(NOT EXISTS /usr/include/${header})
    message(FATAL_ERROR "/usr/include/${header} not found: install libtinygltf-dev, "
      "libtinyobjloader-dev, nlohmann-json3-dev and libstb-dev (scripts/deps.sh does)")
  endif()
  file(CREATE_LINK /usr/include/${header} ${STAY_ABOARD_WEB_INCLUDE}/${header} SYMBOLIC)
endforeach()

add_library(stay_aboard_web_headers INTERFACE IMPORTED)
target_include_directories(stay_aboard_web_headers SYSTEM INTERFACE ${STAY_ABOARD_WEB_INCLUDE})

# OpenGL 1.x on WebGL through the toolchain's emulation; GLU and GLEW come with it.
add_library(OpenGL::GL INTERFACE IMPORTED)
target_link_options(OpenGL::GL INTERFACE "SHELL:-s LEGACY_GL_EMULATION=1" "SHELL:-s USE_GLFW=3")
# Calls WebGL refuses in their desktop form go through adapters (platform/web/gl_web.h).
target_compile_options(OpenGL::GL INTERFACE
  "SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/../platform/web/gl_web.h")
add_library(OpenGL::GLU INTERFACE IMPORTED)
add_library(GLEW::GLEW INTERFACE IMPORTED)
target_link_libraries(GLEW::GLEW INTERFACE stay_aboard_web_headers)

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
  "SHELL:--post-js ${CMAKE_CURRENT_LIST_DIR}/../platform/web/main_return.js"
  -lopenal)
