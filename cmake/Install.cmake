# Install rules, in three components:
#   Runtime      libVantrix and the platform library it needs (versioned
#                sonames), vantrixctl and its manual page;
#   Development  the headers a consumer builds against, the soname links, a
#                CMake package (find_package(Vantrix) -> Vantrix::Vantrix,
#                Vantrix::platform) and pkg-config files (vantrix, vantrix-platform);
#   Testbed      the simulated hardware and the programs that run on it
#                (vantrix-demo, vantrix-ptyserve).
# cmake --install BUILD --component NAME installs one of them.
include(GNUInstallDirs)

set(VANTRIX_INSTALL_PLATFORM_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vantrix/platform)

# Installed libraries find each other next to themselves; installed programs
# find them one level up.
set_target_properties(Vantrix vantrix_platform vantrix_testbed PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(vantrix_platform PROPERTIES EXPORT_NAME platform)

install(TARGETS Vantrix vantrix_platform EXPORT VantrixTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS vantrix_testbed LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Testbed NAMELINK_SKIP)

install(FILES ${VANTRIX_ROOT}/include/Vantrix.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
install(FILES ${VANTRIX_ROOT}/platform/include/Win32Api.h DESTINATION ${VANTRIX_INSTALL_PLATFORM_INCLUDEDIR}
        COMPONENT Development)
install(DIRECTORY ${VANTRIX_ROOT}/platform/include/win32 DESTINATION ${VANTRIX_INSTALL_PLATFORM_INCLUDEDIR}
        COMPONENT Development FILES_MATCHING PATTERN "*.h")
# The host APIs (devices, ttys, kernel counters, screen); the window internals stay private.
install(DIRECTORY ${VANTRIX_ROOT}/platform/include/platform DESTINATION ${VANTRIX_INSTALL_PLATFORM_INCLUDEDIR}
        COMPONENT Development FILES_MATCHING PATTERN "*.h" PATTERN "window_internal.h" EXCLUDE)

foreach(tool ${VANTRIX_LINUX_TOOLS})
  if(tool IN_LIST VANTRIX_TESTBED_TOOLS)
    set(component Testbed)
  else()
    set(component Runtime)
  endif()
  set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
  install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
endforeach()
install(FILES ${VANTRIX_ROOT}/docs/vantrixctl.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
# The touch driver for Linux, with its service and device-rule examples.
set_target_properties(vantrixd PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
install(TARGETS vantrixd RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT Daemon)
install(FILES ${VANTRIX_ROOT}/docs/vantrixd.service ${VANTRIX_ROOT}/docs/60-vantrix-touch.rules
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantrix/examples COMPONENT Daemon)

set(VANTRIX_PACKAGE_DEPENDENCIES "find_dependency(Threads)")
include(${CMAKE_CURRENT_LIST_DIR}/PackageConfig.cmake)

# The prefix is found from where the file lies, so the package can be moved.
file(RELATIVE_PATH VANTRIX_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VANTRIX_PC_TO_PREFIX "${VANTRIX_PC_TO_PREFIX}")
foreach(pc vantrix vantrix-platform)
  configure_file(${VANTRIX_ROOT}/cmake/${pc}.pc.in ${CMAKE_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
endforeach()
