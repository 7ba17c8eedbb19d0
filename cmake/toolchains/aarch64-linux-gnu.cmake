# Cross-build for ARM64 (aarch64) Debian Linux, the box's platform.
#
# Compiler: Debian's g++-aarch64-linux-gnu. Libraries: the arm64 Debian
# packages unpacked by scripts/install-deps-arm64 into CTL_ARM64_SYSROOT
# (default /opt/ctl-arm64-sysroot), given to the compiler as its sysroot: its
# own C library and libstdc++ (/usr/aarch64-linux-gnu) come first, then the
# sysroot's headers and libraries; find_package looks only in the sysroot.
# Programs and tests run through the user-mode emulator with the sysroot as
# the guest's root for shared libraries, so `ctest` runs the ARM64 tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT CTL_ARM64_SYSROOT)
  if(DEFINED ENV{CTL_ARM64_SYSROOT})
    set(CTL_ARM64_SYSROOT "$ENV{CTL_ARM64_SYSROOT}")
  else()
    set(CTL_ARM64_SYSROOT /opt/ctl-arm64-sysroot)
  endif()
endif()
set(CTL_ARM64_SYSROOT "${CTL_ARM64_SYSROOT}" CACHE PATH "arm64 library sysroot (scripts/install-deps-arm64)")
if(NOT EXISTS "${CTL_ARM64_SYSROOT}/usr/include")
  message(FATAL_ERROR "No arm64 sysroot at ${CTL_ARM64_SYSROOT}: run scripts/install-deps-arm64")
endif()
# try_compile projects read this file again: hand them the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CTL_ARM64_SYSROOT)

set(CMAKE_SYSROOT "${CTL_ARM64_SYSROOT}")
if(NOT "${CTL_ARM64_SYSROOT}" IN_LIST CMAKE_FIND_ROOT_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH "${CTL_ARM64_SYSROOT}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Where the target's shared libraries live: the linker follows the libraries'
# own dependencies there, and the packaging reads their dependency data there.
set(CTL_TARGET_LIBRARY_DIRS
    "${CTL_ARM64_SYSROOT}/lib/aarch64-linux-gnu"
    "${CTL_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu")
set(CTL_TARGET_DEB_ARCH arm64)
list(JOIN CTL_TARGET_LIBRARY_DIRS ":" _ctl_rpath_link)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${_ctl_rpath_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${_ctl_rpath_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${_ctl_rpath_link}")

# pkg-config, should anything use it, reads the target's .pc files.
set(ENV{PKG_CONFIG_LIBDIR}
    "${CTL_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${CTL_ARM64_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CTL_ARM64_SYSROOT}")

# The emulator. QEMU_LD_PREFIX travels in the environment so that ARM64
# programs started by an emulated test (through binfmt_misc) find the same
# libraries.
find_program(CTL_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(CTL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env "QEMU_LD_PREFIX=${CTL_ARM64_SYSROOT}" ${CTL_QEMU_AARCH64})
endif()
