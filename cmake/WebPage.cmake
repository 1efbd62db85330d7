# stay_aboard_web_page: turns a program's target into a web page folder, for the programs of this
# tree (web/CMakeLists.txt) and for any program built against the web install of the engine
# (find_package(StayAboard), which includes this file; docs/web.md, "Your own game in a
# browser").
#
#   stay_aboard_web_page(<target>
#     [DATA <file or folder> ... | <file or folder>@<path> ...]
#     [FOLDER <folder>]              where the page goes (default <build folder>/<target>_web)
#     [WORKING_DIRECTORY <path>]     where the program starts (default /game)
#     [PAGE <name>] [TITLE <text>]   the page's file name (index.html) and title (the target's)
#     [NOTE <html>]                  a line under the picture (how to play, say)
#     [TEMPLATE <file>]              the page to fill in (the engine's page.html)
#     [COMPRESS])                    the .data package LZ4-compressed (the game's: 3.01 MB to
#                                    2.42; models and fonts shrink, Ogg sounds and JPEGs hardly;
#                                    the reader adds 30 kB to the .js). Files are unpacked as they
#                                    are read. A packaged file cannot be written over (the write
#                                    fails); new files can be made beside them
#
# The folder gets <target>.js, .wasm and .data, the page and run.js (the runner that starts the
# program with the run options of the page's address). The .data package holds the default font
# at its desktop path and every DATA item: a plain file or folder goes into the working
# directory under its own name (so "data/level.b3d" opens as it does when the program runs from
# the folder that holds data/); <item>@<path> puts it at <path>. Relative paths are taken from
# the calling CMakeLists.txt's folder. The target is also linked again when a file of DATA
# changes.
#
# Needs STAY_ABOARD_DEFAULT_FONT and STAY_ABOARD_WEB_PAGE_DIR (the folder of page.html and
# run.js), which this tree and the package set.
function(stay_aboard_web_page target)
  cmake_parse_arguments(ARG "COMPRESS" "FOLDER;WORKING_DIRECTORY;PAGE;TITLE;NOTE;TEMPLATE" "DATA" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "stay_aboard_web_page(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT EMSCRIPTEN)
    message(FATAL_ERROR "stay_aboard_web_page(${target}): configure with emcmake, against the "
      "web install of the engine (docs/web.md)")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "stay_aboard_web_page(${target}): no such target (call it after "
      "add_executable)")
  endif()
  if(NOT ARG_FOLDER)
    set(ARG_FOLDER ${CMAKE_CURRENT_BINARY_DIR}/${target}_web)
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY /game)
  endif()
  if(NOT ARG_PAGE)
    set(ARG_PAGE index.html)
  endif()
  if(NOT ARG_TITLE)
    set(ARG_TITLE ${target})
  endif()
  if(NOT ARG_NOTE)
    set(ARG_NOTE "Click the picture first so it has the keyboard.")
  endif()
  if(NOT ARG_TEMPLATE)
    set(ARG_TEMPLATE ${STAY_ABOARD_WEB_PAGE_DIR}/page.html)
  endif()
  if(NOT EXISTS ${STAY_ABOARD_DEFAULT_FONT})
    message(FATAL_ERROR "stay_aboard_web_page(${target}): the default font "
      "${STAY_ABOARD_DEFAULT_FONT} is missing (install fonts-dejavu-core)")
  endif()

  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${ARG_FOLDER})
  set(packaged "${STAY_ABOARD_DEFAULT_FONT}@${STAY_ABOARD_DEFAULT_FONT}")
  set(depends ${STAY_ABOARD_DEFAULT_FONT})
  foreach(item ${ARG_DATA})
    if(item MATCHES "^(.*)@(/.*)$")
      set(source ${CMAKE_MATCH_1})
      set(where ${CMAKE_MATCH_2})
    else()
      set(source ${item})
      get_filename_component(name ${item} NAME)
      set(where ${ARG_WORKING_DIRECTORY}/${name})
    endif()
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "stay_aboard_web_page(${target}): ${source} (DATA) does not exist")
    endif()
    if(IS_DIRECTORY ${source})
      file(GLOB_RECURSE files CONFIGURE_DEPENDS ${source}/*)
      list(APPEND depends ${files})
    else()
      list(APPEND depends ${source})
    endif()
    list(APPEND packaged "${source}@${where}")
  endforeach()
  foreach(pair ${packaged})
    target_link_options(${target} PRIVATE "SHELL:--preload-file \"${pair}\"")
  endforeach()
  if(ARG_COMPRESS)
    # The toolchain then packs the files with LZ4 and gives the program its reader.
    target_link_options(${target} PRIVATE "SHELL:-s LZ4=1")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${depends})

  set(STAY_ABOARD_PAGE_PROGRAM ${target})
  set(STAY_ABOARD_PAGE_TITLE ${ARG_TITLE})
  set(STAY_ABOARD_PAGE_FOLDER ${ARG_WORKING_DIRECTORY})
  set(STAY_ABOARD_PAGE_NOTE ${ARG_NOTE})
  configure_file(${ARG_TEMPLATE} ${ARG_FOLDER}/${ARG_PAGE} @ONLY)
  configure_file(${STAY_ABOARD_WEB_PAGE_DIR}/run.js ${ARG_FOLDER}/run.js COPYONLY)
endfunction()
