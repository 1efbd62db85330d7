# Cross-compiling for 64-bit Windows with Debian's mingw-w64, the posix thread variant (the win32
# one has no std::thread or std::mutex). scripts/build_windows.sh passes this file and
# STAY_ABOARD_WINDOWS_DEPS, the folder its cross-built libraries are installed in.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(STAY_ABOARD_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${STAY_ABOARD_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${STAY_ABOARD_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${STAY_ABOARD_MINGW}-windres)

# Libraries and headers come from the toolchain's own folder and the cross-built libraries only,
# never from the host's /usr.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES STAY_ABOARD_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${STAY_ABOARD_MINGW} ${STAY_ABOARD_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(STAY_ABOARD_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} ${STAY_ABOARD_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
