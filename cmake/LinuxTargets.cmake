# Linux: the Win32 stand-in, the library on it, the testbed, tools, tests.
find_package(Threads REQUIRED)

# ---- platform: our Win32 stand-in, one shared library like a system DLL --------
vantrix_sources(VANTRIX_PLATFORM_KERNEL_SOURCES platform/kernel comm.cpp critical_section.cpp device_namespace.cpp
                 events_waits.cpp file_object.cpp files.cpp handle_table.cpp io.cpp io_request.cpp kernel_stats.cpp
                 last_error_time.cpp modules.cpp socket_device.cpp thread_detach.cpp threads.cpp waitable.cpp)
vantrix_sources(VANTRIX_PLATFORM_SERIAL_SOURCES platform/serial deadline_timer.cpp serial_device.cpp tty_claims.cpp
                 tty_device.cpp tty_line.cpp tty_names.cpp tty_names_c.cpp tty_watch.cpp)
vantrix_sources(VANTRIX_PLATFORM_WINDOW_SOURCES platform/window display_link.cpp input.cpp message_get.cpp
                 message_post.cpp message_reply.cpp message_send.cpp paint.cpp queue_wait.cpp screen.cpp timers.cpp
                 window_attributes.cpp window_classes.cpp window_internal.cpp window_lifetime.cpp window_state.cpp)
vantrix_sources(VANTRIX_PLATFORM_GDI_SOURCES platform/gdi bitmap_font.cpp dc_access.cpp dc_api.cpp drawing_api.cpp
                 gdi_state.cpp objects_api.cpp png_encoder.cpp raster.cpp screen_api.cpp text_api.cpp text_render.cpp
                 window_link.cpp)
set(VANTRIX_PLATFORM_SOURCES ${VANTRIX_PLATFORM_KERNEL_SOURCES} ${VANTRIX_PLATFORM_SERIAL_SOURCES}
    ${VANTRIX_PLATFORM_WINDOW_SOURCES} ${VANTRIX_PLATFORM_GDI_SOURCES})
add_library(vantrix_platform SHARED ${VANTRIX_PLATFORM_SOURCES})
target_include_directories(vantrix_platform PUBLIC
    $<BUILD_INTERFACE:${VANTRIX_ROOT}/platform/include> $<INSTALL_INTERFACE:include/vantrix/platform>)
target_include_directories(vantrix_platform PRIVATE ${VANTRIX_ROOT}/platform)
find_package(ZLIB REQUIRED)
target_link_libraries(vantrix_platform PUBLIC Threads::Threads ${CMAKE_DL_LIBS} PRIVATE ZLIB::ZLIB)
# Exports: the version script's list only. Calls inside the library bind to its
# own functions, never to a program's of the same name.
target_link_options(vantrix_platform PRIVATE -Wl,--version-script=${VANTRIX_ROOT}/cmake/platform-exports.map
                    -Wl,-Bsymbolic-functions)
# The library's thread-local state (the last error, the thread's id and wake
# descriptor: a few dozen bytes) in the static TLS block, read with one load
# instead of a call into the dynamic loader on every access. It fits the room
# the C library keeps for libraries loaded later, as libVantrix.so may be.
target_compile_options(vantrix_platform PRIVATE -ftls-model=initial-exec)
set_target_properties(vantrix_platform PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1
                      LINK_DEPENDS ${VANTRIX_ROOT}/cmake/platform-exports.map)

# ---- the library's static core (everything but the load/unload entry) ---------
add_library(vantrix_core STATIC ${VANTRIX_CORE_SOURCES})
target_include_directories(vantrix_core PUBLIC ${VANTRIX_INCLUDE_DIRS})
target_compile_definitions(vantrix_core PUBLIC VANTRIX_BUILDING)
set_target_properties(vantrix_core PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(vantrix_core PUBLIC vantrix_platform)
# The library must unload when its last user lets go: GCC makes some inline
# objects unique symbols (std::piecewise_construct, in an unoptimised build), and
# the loader never unloads a library that defines one.
set(VANTRIX_UNLOADABLE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
target_compile_options(vantrix_core PRIVATE ${VANTRIX_UNLOADABLE})

# ---- libVantrix.so: the exports under their plain names, nothing else visible --
add_library(Vantrix SHARED ${VANTRIX_ENTRY_POSIX})
target_link_libraries(Vantrix PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,vantrix_core>" vantrix_platform)
target_include_directories(Vantrix PRIVATE ${VANTRIX_INCLUDE_DIRS})
target_compile_definitions(Vantrix PRIVATE VANTRIX_BUILDING)
target_compile_options(Vantrix PRIVATE ${VANTRIX_UNLOADABLE})
set_target_properties(Vantrix PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                                         VERSION ${PROJECT_VERSION} SOVERSION 1)
# No --exclude-libs: the exports come from the whole-archived core. Hidden
# visibility keeps the library's own names out of the table, and a version script
# made from Vantrix.def keeps out what the standard headers declare visible (an
# unoptimised build emits some as unique objects, which would make the library
# impossible to unload).
include(${VANTRIX_ROOT}/cmake/DefExports.cmake)
vantrix_def_exports(def_exports)
set(linux_exports "")
foreach(exported IN LISTS def_exports)
  string(REGEX REPLACE "^_(.+)@[0-9]+$" "\\1" plain ${exported})
  string(APPEND linux_exports "    ${plain};\n")
endforeach()
set(VANTRIX_LINUX_EXPORT_MAP ${CMAKE_BINARY_DIR}/Vantrix-exports.map)
file(CONFIGURE OUTPUT ${VANTRIX_LINUX_EXPORT_MAP}
     CONTENT "/* Made from Vantrix.def: the exports under their plain names. */\nVANTRIX_1 {\n  global:\n${linux_exports}  local:\n    *;\n};\n")
# vantrix_link_exports(TARGET): the target exports exactly the names of Vantrix.def.
function(vantrix_link_exports target)
  target_link_options(${target} PRIVATE -Wl,--version-script=${VANTRIX_LINUX_EXPORT_MAP})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VANTRIX_LINUX_EXPORT_MAP})
endfunction()
target_link_options(Vantrix PRIVATE -Wl,--no-undefined -Wl,-Bsymbolic-functions)
vantrix_link_exports(Vantrix)

# ---- testbed: simulated hardware plugged into the platform --------------------
vantrix_sources(VANTRIX_TESTBED_ATTACH_SOURCES testbed/attach pnp_controller_device.cpp ps2_aux_device.cpp
                 pty_bridge.cpp serial_controller_device.cpp)
vantrix_sources(VANTRIX_TESTBED_CONTROLLER_SOURCES testbed/controller controller_firmware.cpp)
vantrix_sources(VANTRIX_TESTBED_DRIVER_SOURCES testbed/driver palmlink_driver.cpp)
vantrix_sources(VANTRIX_TESTBED_PANEL_SOURCES testbed/panel virtual_panel.cpp)
set(VANTRIX_TESTBED_SOURCES ${VANTRIX_TESTBED_ATTACH_SOURCES} ${VANTRIX_TESTBED_CONTROLLER_SOURCES}
    ${VANTRIX_TESTBED_DRIVER_SOURCES} ${VANTRIX_TESTBED_PANEL_SOURCES})
# The driver's request core (C), shared by the in-process driver and vantrixd.
add_library(vantrix_driver_core STATIC ${VANTRIX_DRIVER_CORE_SOURCES})
# The core takes CTL_CODE from the platform's Win32 API.
target_include_directories(vantrix_driver_core PUBLIC ${VANTRIX_ROOT} ${VANTRIX_ROOT}/platform/include)
add_library(vantrix_testbed SHARED ${VANTRIX_TESTBED_SOURCES})
target_include_directories(vantrix_testbed PUBLIC ${VANTRIX_ROOT} ${VANTRIX_ROOT}/include)
target_link_libraries(vantrix_testbed PUBLIC vantrix_platform PRIVATE vantrix_driver_core)
set_target_properties(vantrix_testbed PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1)

include(cmake/X11.cmake)

# ---- tools: each program with its sources and the libraries it uses -----------------
# tools/common holds what the programs on the library's window share; tools/display
# what the display programs share (cmake/X11.cmake). Only the programs that run
# on the simulated hardware link the testbed (the display programs get it through
# tools/display); they install as the Testbed component (cmake/Install.cmake).
set(VANTRIX_TESTBED_TOOLS vantrix-demo vantrix-ptyserve ${VANTRIX_X11_TOOLS})
vantrix_sources(VANTRIX_TOOL_COMMON_SOURCES tools/common thread_window.cpp)
vantrix_sources(VANTRIX_DEMO_SOURCES tools/vantrix-demo controller_steps.cpp driver_steps.cpp main.cpp
                 message_loop.cpp screen_reading.cpp screen_steps.cpp simulated_rig.cpp)
add_executable(vantrix-demo ${VANTRIX_DEMO_SOURCES} ${VANTRIX_TOOL_COMMON_SOURCES})
target_link_libraries(vantrix-demo PRIVATE Vantrix vantrix_testbed vantrix_platform)
# vantrixctl: a real serial port through the library; its *_win32.cpp back-ends
# are the Windows build's (cmake/WindowsTools.cmake).
vantrix_sources(VANTRIXCTL_SOURCES tools/vantrixctl commands.cpp eeprom.cpp host_posix.cpp line_watch_posix.cpp
                 main.cpp monitor.cpp port_diagnosis_posix.cpp port_list_posix.cpp port_target.cpp
                 ELSEWHERE host_win32.cpp line_watch_win32.cpp port_diagnosis_win32.cpp port_list_win32.cpp)
add_executable(vantrixctl ${VANTRIXCTL_SOURCES} ${VANTRIX_TOOL_COMMON_SOURCES})
target_link_libraries(vantrixctl PRIVATE Vantrix vantrix_platform)
# vantrix-ptyserve: the simulated controller on a pty, without the library.
vantrix_sources(VANTRIX_PTYSERVE_SOURCES tools/vantrix-ptyserve main.cpp touch_script.cpp)
add_executable(vantrix-ptyserve ${VANTRIX_PTYSERVE_SOURCES})
target_link_libraries(vantrix-ptyserve PRIVATE vantrix_testbed vantrix_platform)
# The programs built here (and installed, cmake/Install.cmake).
set(VANTRIX_LINUX_TOOLS vantrix-demo vantrixctl vantrix-ptyserve)
foreach(target ${VANTRIX_LINUX_TOOLS})
  target_include_directories(${target} PRIVATE ${VANTRIX_ROOT} ${VANTRIX_ROOT}/include)
endforeach()
# The display programs, with the display backend.
if(TARGET vantrix_x11)
  list(APPEND VANTRIX_LINUX_TOOLS ${VANTRIX_X11_TOOLS})
  foreach(tool ${VANTRIX_X11_TOOLS})
    vantrix_sources(sources tools/${tool} main.cpp)
    add_executable(${tool} ${sources} ${VANTRIX_TOOL_COMMON_SOURCES})
    target_include_directories(${tool} PRIVATE ${VANTRIX_ROOT} ${VANTRIX_ROOT}/include)
    target_link_libraries(${tool} PRIVATE Vantrix vantrix_platform)
  endforeach()
endif()
vantrix_link_display_tools()

# ---- vantrixd: the touch driver for Linux (daemon/) -----------------------------
# Its logic is a library of its own, so that the tests run it in process.
vantrix_sources(VANTRIXD_SOURCES daemon controller_line.cpp daemon.cpp driver_service.cpp options.cpp
                 socket_server.cpp state_file.cpp touch_screen.cpp uinput_sink.cpp ELSEWHERE main.cpp qemu_check.cpp)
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
if(VANTRIX_BENCH)
  add_subdirectory(bench)
endif()
if(VANTRIX_FUZZ)
  add_subdirectory(fuzz)
endif()
