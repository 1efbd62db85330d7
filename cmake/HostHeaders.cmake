# Cross builds (web, Windows) cannot take the host's /usr/include as a whole (it also holds the
# host's C library): the header-only libraries the engine compiles come through a folder of
# links to just those, in the build folder's subfolder FOLDER, as the system include target
# TARGET.
function(stay_aboard_host_headers TARGET FOLDER)
  set(folder ${CMAKE_BINARY_DIR}/${FOLDER})
  file(MAKE_DIRECTORY ${folder})
  foreach(header ${ARGN})
    if(NOT EXISTS /usr/include/${header})
      message(FATAL_ERROR "/usr/include/${header} not found: install libtinygltf-dev, "
        "libtinyobjloader-dev, nlohmann-json3-dev and libstb-dev (scripts/deps.sh does)")
    endif()
    file(CREATE_LINK /usr/include/${header} ${folder}/${header} SYMBOLIC)
  endforeach()
  add_library(${TARGET} INTERFACE IMPORTED)
  target_include_directories(${TARGET} SYSTEM INTERFACE ${folder})
endfunction()
