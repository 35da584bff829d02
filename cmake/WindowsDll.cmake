# Windows (mingw-w64 i686 cross build): Vantrix.dll on the real Win32 API.
add_library(Vantrix SHARED ${VANTRIX_CORE_SOURCES} ${VANTRIX_ENTRY_WIN32} ${VANTRIX_ROOT}/Vantrix.def)
target_include_directories(Vantrix PRIVATE ${VANTRIX_INCLUDE_DIRS})
target_compile_definitions(Vantrix PRIVATE VANTRIX_BUILDING)
set_target_properties(Vantrix PROPERTIES PREFIX "" OUTPUT_NAME Vantrix)
target_link_options(Vantrix PRIVATE -static-libgcc -static-libstdc++ -static)

# The Windows test program: loads Vantrix.dll by name, as the calling programs do,
# and runs under Wine. GoogleTest is built from Debian's sources for the target.
file(GLOB VANTRIX_WIN32_TEST_SOURCES CONFIGURE_DEPENDS ${VANTRIX_ROOT}/tests/win32/*.cpp)
if(VANTRIX_TESTS AND VANTRIX_WIN32_TEST_SOURCES AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_executable(vantrix_win32_tests ${VANTRIX_WIN32_TEST_SOURCES})
  target_include_directories(vantrix_win32_tests PRIVATE ${VANTRIX_INCLUDE_DIRS} ${VANTRIX_ROOT}/tests)
  target_link_libraries(vantrix_win32_tests PRIVATE gtest_main)
  target_link_options(vantrix_win32_tests PRIVATE -static-libgcc -static-libstdc++ -static)
  add_dependencies(vantrix_win32_tests Vantrix)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/WindowsDriver.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/WindowsConformance.cmake)
