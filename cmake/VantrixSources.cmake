# Source lists of the library's layers, shared by the Linux and Windows builds.
# Every source is named: a new file is added to its folder's list here (or in the
# list of the target that builds it), and a .cpp or .c that no list names stops
# the configuration, so that nothing in the tree is left out unseen.
set(VANTRIX_ROOT ${CMAKE_CURRENT_SOURCE_DIR})

# vantrix_sources(VAR FOLDER FILE... [ELSEWHERE FILE...]): sets VAR to the FILEs of
# FOLDER (a path from the repository root). Every .cpp and .c in FOLDER must be
# named, among the FILEs or after ELSEWHERE (built by another list or target).
function(vantrix_sources var folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ELSEWHERE")
  set(paths)
  foreach(file ${arg_UNPARSED_ARGUMENTS})
    if(NOT EXISTS ${VANTRIX_ROOT}/${folder}/${file})
      message(FATAL_ERROR "${folder}/${file} is listed but does not exist")
    endif()
    list(APPEND paths ${VANTRIX_ROOT}/${folder}/${file})
  endforeach()
  file(GLOB present CONFIGURE_DEPENDS RELATIVE ${VANTRIX_ROOT}/${folder}
       ${VANTRIX_ROOT}/${folder}/*.cpp ${VANTRIX_ROOT}/${folder}/*.c)
  set(unlisted)
  foreach(file ${present})
    if(NOT file IN_LIST arg_UNPARSED_ARGUMENTS AND NOT file IN_LIST arg_ELSEWHERE)
      list(APPEND unlisted ${folder}/${file})
    endif()
  endforeach()
  if(unlisted)
    message(FATAL_ERROR "In no source list: ${unlisted}. Name each in the list that builds ${folder}/ "
                        "(a test file in its suite's vantrix_test_suite() in cmake/Tests.cmake).")
  endif()
  set(${var} ${paths} PARENT_SCOPE)
endfunction()

vantrix_sources(VANTRIX_FRAMEWORK_SOURCES framework collections.cpp cstring.cpp extension_module.cpp module_state.cpp
                 object.cpp win_app.cpp)
vantrix_sources(VANTRIX_MESSAGES_SOURCES messages exports.cpp ini_file.cpp message_table.cpp regular_file.cpp)
vantrix_sources(VANTRIX_DRIVER_SOURCES driver channel_exports.cpp device_instances.cpp driver_channel.cpp
                 driver_request.cpp library_app.cpp library_entry.cpp library_objects.cpp monitors_sound.cpp
                 panel_parameters.cpp port_handover.cpp touch_settings.cpp touch_waits.cpp)
vantrix_sources(VANTRIX_LINK_SOURCES link commands.cpp create_port.cpp eeprom_commands.cpp frame_assembler.cpp
                 pnp_port.cpp port.cpp port_notifications.cpp port_requests.cpp ps2_port.cpp reader_thread.cpp
                 touch_report.cpp working_port_exports.cpp working_port_registry.cpp)
vantrix_sources(VANTRIX_SCREEN_SOURCES screen calibration_mapping.cpp calibration_run.cpp calibration_store.cpp
                 calibration_window.cpp corner_mapping.cpp draw_test.cpp draw_test_geometry.cpp driver_panel_store.cpp
                 four_point_calibration.cpp grid_calibration.cpp grid_correction.cpp mouse_mode_window.cpp
                 pivot_test.cpp screen_tool.cpp stroke_smoothing.cpp tool_classes.cpp tool_drawing.cpp tool_launch.cpp
                 tool_windows.cpp whole_rotation.cpp)

# The DLL entry differs per target: driver/entry/ holds one file per target.
vantrix_sources(VANTRIX_ENTRY_WIN32 driver/entry entry_win32.cpp ELSEWHERE entry_posix.cpp)
vantrix_sources(VANTRIX_ENTRY_POSIX driver/entry entry_posix.cpp ELSEWHERE entry_win32.cpp)

set(VANTRIX_CORE_SOURCES
    ${VANTRIX_FRAMEWORK_SOURCES} ${VANTRIX_MESSAGES_SOURCES} ${VANTRIX_DRIVER_SOURCES}
    ${VANTRIX_LINK_SOURCES} ${VANTRIX_SCREEN_SOURCES})

# The touch driver's request core, in C: built into the in-process simulated
# driver, the kernel-mode driver and the Linux daemon.
vantrix_sources(VANTRIX_DRIVER_CORE_SOURCES testbed/driver/core palmlink_core.c palmlink_requests.c)
set(VANTRIX_DRIVER_CORE_HEADERS
    ${VANTRIX_ROOT}/testbed/driver/core/palmlink_core.h ${VANTRIX_ROOT}/testbed/driver/core/palmlink_core_internal.h)

# The Windows test program's sources: built with mingw-w64 as vantrix_win32_tests.exe
# (run under Wine) and on Linux as test_dll_api.
vantrix_sources(VANTRIX_WIN32_TEST_SOURCES tests/win32 calling_convention_test.cpp controller_commands_test.cpp
                 driver_absent_test.cpp driver_present_calibration_test.cpp driver_present_cases_test.cpp
                 driver_present_exports_test.cpp driver_present_load_test.cpp driver_present_thread_end_test.cpp
                 driver_present_tools_test.cpp driver_present_waits_test.cpp handle_leak_test.cpp
                 message_table_test.cpp screen_tools_test.cpp sent_message_handler_test.cpp working_port_test.cpp)

set(VANTRIX_INCLUDE_DIRS ${VANTRIX_ROOT} ${VANTRIX_ROOT}/include ${VANTRIX_ROOT}/platform/include)
