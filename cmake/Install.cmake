# Installs the engine and platform libraries with their headers and a CMake package, so that
# after `cmake --install` another project can use find_package(StayAboard) and link
# StayAboard::engine. The web build's install (emscripten) also carries what a program needs
# to become a web page: cmake/Web.cmake (the toolchain targets and link options, the same file
# this tree uses), cmake/WebPage.cmake (stay_aboard_web_page) and the page, its runner and the
# program's end hook in the package's web/ folder.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(STAY_ABOARD_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/StayAboard)

install(TARGETS engine platform EXPORT StayAboardTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/stay_aboard)
# The headers; those of the platform's browser side are its own business.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/engine ${PROJECT_SOURCE_DIR}/platform
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/stay_aboard
  FILES_MATCHING PATTERN "*.h"
  PATTERN "platform/web" EXCLUDE)
install(EXPORT StayAboardTargets NAMESPACE StayAboard:: DESTINATION ${STAY_ABOARD_CMAKE_DIR})

if(EMSCRIPTEN)
  set(STAY_ABOARD_PACKAGE_FOR_WEB ON)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/Web.cmake ${PROJECT_SOURCE_DIR}/cmake/WebPage.cmake
    DESTINATION ${STAY_ABOARD_CMAKE_DIR})
  install(FILES ${PROJECT_SOURCE_DIR}/web/page.html ${PROJECT_SOURCE_DIR}/web/run.js
    ${PROJECT_SOURCE_DIR}/platform/web/main_return.js DESTINATION ${STAY_ABOARD_CMAKE_DIR}/web)
else()
  set(STAY_ABOARD_PACKAGE_FOR_WEB OFF)
endif()

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/StayAboardConfig.cmake.in
  ${PROJECT_BINARY_DIR}/StayAboardConfig.cmake INSTALL_DESTINATION ${STAY_ABOARD_CMAKE_DIR})
# Not refused for its word size: the package file itself says what it was built for (the web's
# 32-bit WebAssembly or the desktop), with a clearer message than a version mismatch.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/StayAboardConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/StayAboardConfig.cmake
  ${PROJECT_BINARY_DIR}/StayAboardConfigVersion.cmake DESTINATION ${STAY_ABOARD_CMAKE_DIR})
