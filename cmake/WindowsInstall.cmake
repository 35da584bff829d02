# Install rules of the Windows build: bin/Vantrix.dll with the tools beside it,
# lib/libVantrix.dll.a (the import library callers link), include/Vantrix.h and
# a CMake package (find_package(Vantrix) -> Vantrix::Vantrix).
include(GNUInstallDirs)

install(TARGETS Vantrix EXPORT VantrixTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS ${VANTRIX_WINDOWS_TOOLS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VANTRIX_ROOT}/include/Vantrix.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(VANTRIX_PACKAGE_DEPENDENCIES "")
include(${CMAKE_CURRENT_LIST_DIR}/PackageConfig.cmake)
