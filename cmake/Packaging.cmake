# Install rules of the controller library and the Debian packages (CPack, DEB).
#
#   refrigeration-controller      alarmpush and cardtool in /usr/bin; Depends
#                                 computed by dpkg-shlibdeps from what they link
#   refrigeration-controller-dev  libcontroller.a, the src/ headers under
#                                 /usr/include/controller/ (paths kept), and the
#                                 CMake package `controller`: find_package(controller)
#                                 then link controller::controller; the
#                                 tests' stand-ins (testing/, library
#                                 controller_testing) are in neither package
#
# The version is the project's (project() in the top-level CMakeLists.txt).
# `cpack` in a build directory writes both packages to <build>/packages/, for
# the architecture that build targets (amd64 natively, arm64 with the
# aarch64 toolchain file).
include(CMakePackageConfigHelpers)

if(CMAKE_LIBRARY_ARCHITECTURE)
  set(CTL_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(CTL_INSTALL_LIBDIR lib)
endif()
set(CTL_INSTALL_CMAKEDIR ${CTL_INSTALL_LIBDIR}/cmake/controller)

# The development package: library, headers, CMake package.
install(TARGETS controller EXPORT controllerTargets
        ARCHIVE DESTINATION ${CTL_INSTALL_LIBDIR} COMPONENT development)
# A stripping install (cpack, `cmake --install --strip`) also drops the
# library's debug information, which is most of its size.
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CTL_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:controller>\")
    endif()" COMPONENT development)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/ DESTINATION include/controller
        COMPONENT development FILES_MATCHING PATTERN "*.h")
install(EXPORT controllerTargets NAMESPACE controller::
        DESTINATION ${CTL_INSTALL_CMAKEDIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/controllerConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/controllerConfig.cmake
  INSTALL_DESTINATION ${CTL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/controllerConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/controllerConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/controllerConfigVersion.cmake
        DESTINATION ${CTL_INSTALL_CMAKEDIR} COMPONENT development)

# The Debian architecture of the packages: the target's, not the build
# machine's (CPack would otherwise ask dpkg, which answers the build machine's).
if(CTL_TARGET_DEB_ARCH)
  set(CTL_DEB_ARCH ${CTL_TARGET_DEB_ARCH})
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(CTL_DEB_ARCH amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(CTL_DEB_ARCH arm64)
else()
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE CTL_DEB_ARCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME refrigeration-controller)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Refrigeration plant controller: library and tools")
set(CPACK_PACKAGE_CONTACT "Refrigeration controller maintainers <controller-maintainers@localhost>")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CTL_DEB_ARCH})

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME refrigeration-controller)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION misc)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "The programs: alarmpush queues a pending message for every alarm that has none; cardtool is the technician's console for one measure or GPIO card.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME refrigeration-controller-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "The controller library for other programs: static library, headers and CMake package (find_package(controller), target controller::controller).")
# What linking the static library needs (the targets the CMake package finds).
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "libmongoc-dev (>= 1.23), libbson-dev (>= 1.23), nlohmann-json3-dev, libhowardhinnant-date-dev")

# Cross builds: dpkg-shlibdeps reads the target's libraries and their
# packages' shlibs/symbols from the sysroot (see scripts/install-deps-arm64),
# and needs to know the target architecture (for its objdump and paths).
if(CTL_TARGET_LIBRARY_DIRS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CTL_TARGET_LIBRARY_DIRS})
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackProjectConfig.cmake.in
               ${CMAKE_CURRENT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CPackProjectConfig.cmake)

include(CPack)
