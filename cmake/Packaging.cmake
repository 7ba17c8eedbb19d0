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
# Both carry /usr/share/doc/<package>/copyright (machine-readable, from
# packaging/copyright) and changelog.gz (packaging/changelog: a native
# package's changelog); the programs' manual pages alarmpush(1) and
# cardtool(1) go to /usr/share/man/man1. Maintainer: CTL_PACKAGE_MAINTAINER.
#
# The version is the project's (project() in the top-level CMakeLists.txt);
# the newest entry of packaging/changelog must name it (a warning here, a
# failure of the package checks). `cpack` in a build directory writes both
# packages to <build>/packages/, for the architecture that build targets
# (amd64 natively, arm64 with the aarch64 toolchain file).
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

# The packages' documentation: copyright, changelog and manual pages.
set(CTL_PACKAGE_MAINTAINER
    "Refrigeration controller maintainers <controller-maintainers@refrigeration-controller.example.org>"
    CACHE STRING "Maintainer field of the Debian packages: name <mail address>")
set(CTL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(CTL_DOC_BUILD_DIR ${CMAKE_CURRENT_BINARY_DIR}/package-docs)
# The newest changelog entry: its version, and its date for the manual pages.
file(STRINGS ${CTL_PACKAGING_DIR}/changelog _ctl_changelog)
list(GET _ctl_changelog 0 _ctl_first)
if(NOT _ctl_first MATCHES "^${CTL_PACKAGE_NAME} \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: first line is not an entry of ${CTL_PACKAGE_NAME}: ${_ctl_first}")
endif()
set(CTL_CHANGELOG_VERSION ${CMAKE_MATCH_1})
if(NOT CTL_CHANGELOG_VERSION STREQUAL PROJECT_VERSION)
  message(WARNING "packaging/changelog: the newest entry is ${CTL_CHANGELOG_VERSION}, the project "
                  "${PROJECT_VERSION}; add an entry for ${PROJECT_VERSION}")
endif()
set(CTL_RELEASE_DATE "")
set(_ctl_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(_ctl_line IN LISTS _ctl_changelog)
  if(_ctl_line MATCHES "^ -- .*>  [A-Za-z]+, +([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    list(FIND _ctl_months ${CMAKE_MATCH_2} _ctl_month)
    math(EXPR _ctl_month "${_ctl_month} + 1")
    math(EXPR _ctl_day "${CMAKE_MATCH_1}")
    if(_ctl_month LESS 10)
      set(_ctl_month 0${_ctl_month})
    endif()
    if(_ctl_day LESS 10)
      set(_ctl_day 0${_ctl_day})
    endif()
    set(CTL_RELEASE_DATE ${CMAKE_MATCH_3}-${_ctl_month}-${_ctl_day})
    break()
  endif()
endforeach()
if(NOT CTL_RELEASE_DATE)
  message(FATAL_ERROR "packaging/changelog: the newest entry has no trailer line with a date")
endif()

# Compressed as Debian wants them: gzip -9n (no name, no time stamp), so the
# same sources give the same bytes.
# ctl_gzip_doc(FILE): FILE.gz beside FILE (a file of the build directory).
function(ctl_gzip_doc file)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND gzip -9n -f -k ${file}
    DEPENDS ${file} VERBATIM)
endfunction()
configure_file(${CTL_PACKAGING_DIR}/changelog ${CTL_DOC_BUILD_DIR}/changelog COPYONLY)
ctl_gzip_doc(${CTL_DOC_BUILD_DIR}/changelog)
set(CTL_MAN_PAGES)
foreach(_ctl_prog alarmpush cardtool)
  configure_file(${PROJECT_SOURCE_DIR}/tools/${_ctl_prog}/${_ctl_prog}.1.in
                 ${CTL_DOC_BUILD_DIR}/${_ctl_prog}.1 @ONLY)
  ctl_gzip_doc(${CTL_DOC_BUILD_DIR}/${_ctl_prog}.1)
  list(APPEND CTL_MAN_PAGES ${CTL_DOC_BUILD_DIR}/${_ctl_prog}.1.gz)
endforeach()
add_custom_target(package_docs ALL DEPENDS ${CTL_DOC_BUILD_DIR}/changelog.gz ${CTL_MAN_PAGES})

install(FILES ${CTL_MAN_PAGES} DESTINATION share/man/man1 COMPONENT runtime)
foreach(_ctl_component runtime development)
  if(_ctl_component STREQUAL runtime)
    set(_ctl_pkg ${CTL_PACKAGE_NAME})
  else()
    set(_ctl_pkg ${CTL_PACKAGE_NAME}-dev)
  endif()
  install(FILES ${CTL_PACKAGING_DIR}/copyright ${CTL_DOC_BUILD_DIR}/changelog.gz
          DESTINATION share/doc/${_ctl_pkg} COMPONENT ${_ctl_component})
endforeach()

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
set(CPACK_PACKAGE_NAME ${CTL_PACKAGE_NAME})
set(CPACK_PACKAGE_CONTACT "${CTL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CPackNormalizeModes.cmake)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CTL_DEB_ARCH})

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${CTL_PACKAGE_NAME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION misc)
# Descriptions: the synopsis, then the extended lines (at most 80 columns with
# the leading space that dpkg adds).
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "refrigeration plant controller: alarmpush and cardtool
Programs of the controller box of commercial refrigeration plants.
alarmpush queues a pending message for every stored alarm that has none,
so that the controller's publisher sends them all again. cardtool is the
technician's console for one measure or GPIO card of the box's network,
with the two-point calibration of a strain gauge.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${CTL_PACKAGE_NAME}-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "refrigeration plant controller: development files of the library
The controller library for other programs: the static library, its headers
and its CMake package (find_package(controller), then link the target
controller::controller).")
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
