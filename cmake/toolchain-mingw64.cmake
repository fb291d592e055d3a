# CMake toolchain file: x86_64 Windows with Debian's MinGW-w64 posix-thread toolchain. The posix
# variant is named by compiler, so the system's update-alternatives choice does not matter.
#
# KORVEX_WINDOWS_DEPS (cache variable or environment variable) names the dependency prefix that
# scripts/windows/build-deps.sh prints; libraries, headers, CMake packages and pkg-config files are
# then looked up there and in the toolchain's own sysroot, never on the build machine.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
#         -DKORVEX_WINDOWS_DEPS="$(bash scripts/windows/build-deps.sh)"

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVEX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVEX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVEX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVEX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${KORVEX_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${KORVEX_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

# try_compile projects read this file again; hand them the prefix too.
if(NOT KORVEX_WINDOWS_DEPS AND DEFINED ENV{KORVEX_WINDOWS_DEPS})
  set(KORVEX_WINDOWS_DEPS "$ENV{KORVEX_WINDOWS_DEPS}")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVEX_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVEX_MINGW_TRIPLE})
if(KORVEX_WINDOWS_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${KORVEX_WINDOWS_DEPS}")
  # pkg-config (FindPkgConfig) sees the prefix's .pc files and nothing of the build machine.
  set(ENV{PKG_CONFIG_LIBDIR} "${KORVEX_WINDOWS_DEPS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# Programs (code generators and the like) come from the build machine; everything that ends up
# in a Windows binary comes from the roots above.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
