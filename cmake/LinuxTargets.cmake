# Linux: the Win32 stand-in, the library on it, the testbed, tools, tests.
find_package(Threads REQUIRED)

# ---- platform: our Win32 stand-in, one shared library like a system DLL --------
file(GLOB VANTRIX_PLATFORM_SOURCES CONFIGURE_DEPENDS
     ${VANTRIX_ROOT}/platform/kernel/*.cpp ${VANTRIX_ROOT}/platform/serial/*.cpp
     ${VANTRIX_ROOT}/platform/window/*.cpp ${VANTRIX_ROOT}/platform/gdi/*.cpp)
add_library(vantrix_platform SHARED ${VANTRIX_PLATFORM_SOURCES})
target_include_directories(vantrix_platform PUBLIC
    $<BUILD_INTERFACE:${VANTRIX_ROOT}/platform/include> $<INSTALL_INTERFACE:include/vantrix/platform>)
target_include_directories(vantrix_platform PRIVATE ${VANTRIX_ROOT}/platform)
target_link_libraries(vantrix_platform PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
# Exports: the version script's list only. Calls inside the library bind to its
# own functions, never to a program's of the same name.
target_link_options(vantrix_platform PRIVATE -Wl,--version-script=${VANTRIX_ROOT}/cmake/platform-exports.map
                    -Wl,-Bsymbolic-functions)
set_target_properties(vantrix_platform PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1
                      LINK_DEPENDS ${VANTRIX_ROOT}/cmake/platform-exports.map)

# ---- the library's static core (everything but the load/unload entry) ---------
add_library(vantrix_core STATIC ${VANTRIX_CORE_SOURCES})
target_include_directories(vantrix_core PUBLIC ${VANTRIX_INCLUDE_DIRS})
target_compile_definitions(vantrix_core PUBLIC VANTRIX_BUILDING)
set_target_properties(vantrix_core PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(vantrix_core PUBLIC vantrix_platform)

# ---- libVantrix.so: the exports under their plain names, nothing else visible --
add_library(Vantrix SHARED ${VANTRIX_ENTRY_POSIX})
target_link_libraries(Vantrix PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,vantrix_core>" vantrix_platform)
target_include_directories(Vantrix PRIVATE ${VANTRIX_INCLUDE_DIRS})
target_compile_definitions(Vantrix PRIVATE VANTRIX_BUILDING)
set_target_properties(Vantrix PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                         VERSION ${PROJECT_VERSION} SOVERSION 1)
# No --exclude-libs: the exports come from the whole-archived core; hidden
# visibility keeps everything else out of the table.
target_link_options(Vantrix PRIVATE -Wl,--no-undefined -Wl,-Bsymbolic-functions)

# ---- testbed: simulated hardware plugged into the platform --------------------
file(GLOB_RECURSE VANTRIX_TESTBED_SOURCES CONFIGURE_DEPENDS ${VANTRIX_ROOT}/testbed/*.cpp)
# The driver's request core (C), shared by the in-process driver and vantrixd.
add_library(vantrix_driver_core STATIC ${VANTRIX_DRIVER_CORE_SOURCES})
target_include_directories(vantrix_driver_core PUBLIC ${VANTRIX_ROOT})
add_library(vantrix_testbed SHARED ${VANTRIX_TESTBED_SOURCES})
target_include_directories(vantrix_testbed PUBLIC ${VANTRIX_ROOT} ${VANTRIX_ROOT}/include)
target_link_libraries(vantrix_testbed PUBLIC vantrix_platform PRIVATE vantrix_driver_core)
set_target_properties(vantrix_testbed PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1)

include(cmake/X11.cmake)

# ---- tools: one program per folder under tools/ --------------------------------
# tools/common holds what the programs share and is compiled into each;
# tools/display what the display programs share (cmake/X11.cmake). Only the
# programs that run on the simulated hardware link the testbed (the display
# programs get it through tools/display).
set(VANTRIX_TESTBED_TOOLS vantrix-demo vantrix-ptyserve ${VANTRIX_X11_TOOLS})
file(GLOB VANTRIX_TOOL_DIRS LIST_DIRECTORIES true ${VANTRIX_ROOT}/tools/*)
file(GLOB VANTRIX_TOOL_COMMON_SOURCES CONFIGURE_DEPENDS ${VANTRIX_ROOT}/tools/common/*.cpp)
foreach(dir ${VANTRIX_TOOL_DIRS})
  get_filename_component(tool ${dir} NAME)
  if(tool IN_LIST VANTRIX_X11_TOOLS AND NOT TARGET vantrix_x11)
    continue()
  endif()
  if(IS_DIRECTORY ${dir} AND NOT tool STREQUAL "common" AND NOT tool STREQUAL "display")
    file(GLOB tool_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(FILTER tool_sources EXCLUDE REGEX "_win32\\.cpp$")  # the Windows back-ends
    if(tool_sources)
      add_executable(${tool} ${tool_sources} ${VANTRIX_TOOL_COMMON_SOURCES})
      target_include_directories(${tool} PRIVATE ${VANTRIX_ROOT} ${VANTRIX_ROOT}/include)
      target_link_libraries(${tool} PRIVATE Vantrix vantrix_platform)
      if(tool IN_LIST VANTRIX_TESTBED_TOOLS)
        target_link_libraries(${tool} PRIVATE vantrix_testbed)
      endif()
    endif()
  endif()
endforeach()
vantrix_link_display_tools()

# ---- vantrixd: the touch driver for Linux (daemon/) -----------------------------
# Its logic is a library of its own, so that the tests run it in process.
set(VANTRIXD_SOURCES
    ${VANTRIX_ROOT}/daemon/controller_line.cpp ${VANTRIX_ROOT}/daemon/daemon.cpp
    ${VANTRIX_ROOT}/daemon/driver_service.cpp ${VANTRIX_ROOT}/daemon/options.cpp
    ${VANTRIX_ROOT}/daemon/socket_server.cpp ${VANTRIX_ROOT}/daemon/state_file.cpp
    ${VANTRIX_ROOT}/daemon/touch_screen.cpp ${VANTRIX_ROOT}/daemon/uinput_sink.cpp)
add_library(vantrixd_service STATIC ${VANTRIXD_SOURCES})
target_include_directories(vantrixd_service PUBLIC ${VANTRIX_ROOT})
target_link_libraries(vantrixd_service PUBLIC vantrix_core vantrix_driver_core vantrix_platform)
add_executable(vantrixd ${VANTRIX_ROOT}/daemon/main.cpp)
target_link_libraries(vantrixd PRIVATE vantrixd_service)
# The check that runs beside vantrixd in a virtual machine (scripts/test-qemu.sh).
add_executable(vantrixd-qemu-check ${VANTRIX_ROOT}/daemon/qemu_check.cpp)
target_link_libraries(vantrixd-qemu-check PRIVATE vantrixd_service)

include(cmake/Install.cmake)

if(VANTRIX_TESTS)
  enable_testing()
  include(cmake/Tests.cmake)
endif()
if(VANTRIX_BENCH AND EXISTS ${VANTRIX_ROOT}/bench/CMakeLists.txt)
  add_subdirectory(bench)
endif()
if(VANTRIX_FUZZ AND EXISTS ${VANTRIX_ROOT}/fuzz/CMakeLists.txt)
  add_subdirectory(fuzz)
endif()
