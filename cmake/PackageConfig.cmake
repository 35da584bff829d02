# The CMake package of an installed build (find_package(Vantrix)): its exported
# targets, VantrixConfig.cmake and the version file. The including file has
# installed the targets into the export set VantrixTargets and set
# VANTRIX_PACKAGE_DEPENDENCIES to the find_dependency() calls they need.
include(CMakePackageConfigHelpers)

set(VANTRIX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vantrix)
install(EXPORT VantrixTargets NAMESPACE Vantrix:: DESTINATION ${VANTRIX_INSTALL_CMAKEDIR} COMPONENT Development)
configure_package_config_file(${VANTRIX_ROOT}/cmake/VantrixConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/VantrixConfig.cmake
                              INSTALL_DESTINATION ${VANTRIX_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/VantrixConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/VantrixConfig.cmake ${CMAKE_BINARY_DIR}/VantrixConfigVersion.cmake
        DESTINATION ${VANTRIX_INSTALL_CMAKEDIR} COMPONENT Development)
