# Installs the engine and platform libraries with their headers and a CMake package, so that
# after `cmake --install` another project can use find_package(StayAboard) and link
# StayAboard::engine.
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

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/StayAboardConfig.cmake.in
  ${PROJECT_BINARY_DIR}/StayAboardConfig.cmake INSTALL_DESTINATION ${STAY_ABOARD_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/StayAboardConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/StayAboardConfig.cmake
  ${PROJECT_BINARY_DIR}/StayAboardConfigVersion.cmake DESTINATION ${STAY_ABOARD_CMAKE_DIR})
