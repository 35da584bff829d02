# Install rules: the library with its soname links, the platform library it
# needs at run time, the headers a consumer builds against, the tools and the
# simulated hardware they load, a CMake package (find_package(Vantrix) ->
# Vantrix::Vantrix, Vantrix::platform) and a pkg-config file (vantrix.pc).
include(GNUInstallDirs)

set(VANTRIX_INSTALL_PLATFORM_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vantrix/platform)

# Installed libraries find each other next to themselves; installed programs
# find them one level up.
set_target_properties(Vantrix vantrix_platform vantrix_testbed PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(vantrix_platform PROPERTIES EXPORT_NAME platform)

install(TARGETS Vantrix vantrix_platform EXPORT VantrixTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS vantrix_testbed LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

install(FILES ${VANTRIX_ROOT}/include/Vantrix.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${VANTRIX_ROOT}/platform/include/Win32Api.h DESTINATION ${VANTRIX_INSTALL_PLATFORM_INCLUDEDIR})
install(DIRECTORY ${VANTRIX_ROOT}/platform/include/win32 DESTINATION ${VANTRIX_INSTALL_PLATFORM_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
# The host APIs (devices, ttys, kernel counters, screen); the window internals stay private.
install(DIRECTORY ${VANTRIX_ROOT}/platform/include/platform DESTINATION ${VANTRIX_INSTALL_PLATFORM_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h" PATTERN "window_internal.h" EXCLUDE)

foreach(dir ${VANTRIX_TOOL_DIRS})
  get_filename_component(tool ${dir} NAME)
  if(TARGET ${tool})
    set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(VANTRIX_PACKAGE_DEPENDENCIES "find_dependency(Threads)")
include(${CMAKE_CURRENT_LIST_DIR}/PackageConfig.cmake)

# The prefix is found from where the file lies, so the package can be moved.
file(RELATIVE_PATH VANTRIX_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VANTRIX_PC_TO_PREFIX "${VANTRIX_PC_TO_PREFIX}")
configure_file(${VANTRIX_ROOT}/cmake/vantrix.pc.in ${CMAKE_BINARY_DIR}/vantrix.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/vantrix.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
