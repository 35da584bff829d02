# The GoogleTest programs, each suite named with its sources. In-process suites
# link the static core and the testbed; tests/load loads libVantrix.so with dlopen
# as a calling program would.
#
# To add a test file: put it in its suite's folder and add its name to that
# suite's vantrix_test_suite() below (tests/win32: its list in
# cmake/VantrixSources.cmake; tests/x11: cmake/X11Tests.cmake). A new suite is a
# new folder and a new vantrix_test_suite(). A .cpp in a suite's folder that no
# list names, or a folder under tests/ that is no suite, stops the configuration.
find_package(GTest REQUIRED)
include(GoogleTest)

# tests/support: fixtures and helpers shared by the suites.
vantrix_sources(VANTRIX_TEST_SUPPORT_SOURCES tests/support controller_fixture.cpp user_message_window.cpp
                ELSEWHERE failing_new.cpp)
add_library(vantrix_test_support STATIC ${VANTRIX_TEST_SUPPORT_SOURCES})
target_include_directories(vantrix_test_support PUBLIC ${VANTRIX_ROOT} ${VANTRIX_ROOT}/tests ${VANTRIX_ROOT}/include)
target_link_libraries(vantrix_test_support PUBLIC vantrix_testbed vantrix_platform GTest::gtest)
# A global operator new that fails on demand (tests/support/failing_new.h), for
# the suites that show what a step does when it runs out of memory: objects,
# so that the replacement is linked whether or not a symbol of it is used.
vantrix_sources(VANTRIX_FAILING_NEW_SOURCES tests/support failing_new.cpp
                ELSEWHERE controller_fixture.cpp user_message_window.cpp)
add_library(vantrix_failing_new OBJECT ${VANTRIX_FAILING_NEW_SOURCES})

# Vantrix_traced: libVantrix.so built from the same sources with the lifetime
# trace on, for the load tests of the static objects' order.
add_library(Vantrix_traced SHARED ${VANTRIX_CORE_SOURCES} ${VANTRIX_ENTRY_POSIX})
target_include_directories(Vantrix_traced PRIVATE ${VANTRIX_INCLUDE_DIRS})
target_compile_definitions(Vantrix_traced PRIVATE VANTRIX_BUILDING VANTRIX_LIFETIME_TRACE)
target_compile_options(Vantrix_traced PRIVATE ${VANTRIX_UNLOADABLE})
target_link_libraries(Vantrix_traced PRIVATE vantrix_platform)
set_target_properties(Vantrix_traced PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_options(Vantrix_traced PRIVATE -Wl,--no-undefined)
vantrix_link_exports(Vantrix_traced)

# CTest labels: "unit" for the in-process suites, "e2e" for the suites that run
# programs or load the built library, and "pty" besides for every test that talks
# over a pseudo-terminal (the pty attachment, the pty port tests, vantrixctl's
# tests, the Windows program behind its served controller). `ctest -L unit` is the
# quick run while working.
set(VANTRIX_PTY_TESTS "Pty|^VantrixctlTest[.]")
set(VANTRIX_PTY_LABELS "")
# vantrix_label_pty_tests(LIST REGEX LABEL): the discovered tests named in the
# variable LIST that match REGEX are labelled LABEL and pty when CTest reads them.
function(vantrix_label_pty_tests list regex label)
  string(APPEND VANTRIX_PTY_LABELS "foreach(t IN LISTS ${list})\n"
                                   "  if(t MATCHES \"${regex}\")\n"
                                   "    set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${label};pty\")\n"
                                   "  endif()\nendforeach()\n")
  set(VANTRIX_PTY_LABELS "${VANTRIX_PTY_LABELS}" PARENT_SCOPE)
endfunction()

# vantrix_test_suite(SUITE LABEL [LOADS_LIBRARY] FILE...): the program test_SUITE
# from the FILEs of tests/SUITE, its tests labelled LABEL (and pty where they
# match). It links the library's static core, unless LOADS_LIBRARY: then it
# reaches the library only by loading it, as a calling program does.
function(vantrix_test_suite suite label)
  cmake_parse_arguments(PARSE_ARGV 2 arg "LOADS_LIBRARY" "" "")
  vantrix_sources(sources tests/${suite} ${arg_UNPARSED_ARGUMENTS})
  add_executable(test_${suite} ${sources})
  target_link_libraries(test_${suite} PRIVATE vantrix_test_support vantrix_testbed GTest::gtest_main)
  target_include_directories(test_${suite} PRIVATE ${VANTRIX_ROOT} ${VANTRIX_ROOT}/tests ${VANTRIX_ROOT}/include)
  if(NOT arg_LOADS_LIBRARY)
    target_link_libraries(test_${suite} PRIVATE vantrix_core)
  endif()
  gtest_discover_tests(test_${suite} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${label})
  vantrix_label_pty_tests(test_${suite}_TESTS "${VANTRIX_PTY_TESTS}" ${label})
  set(VANTRIX_PTY_LABELS "${VANTRIX_PTY_LABELS}" PARENT_SCOPE)
endfunction()

vantrix_test_suite(alloc unit locks_after_failed_allocation_test.cpp wait_allocations_test.cpp)
target_link_libraries(test_alloc PRIVATE vantrix_failing_new)
vantrix_test_suite(daemon unit driver_cases_test.cpp options_test.cpp socket_device_test.cpp state_file_test.cpp
                   touch_test.cpp)
vantrix_test_suite(driver unit channel_test.cpp closed_channel_test.cpp faults_test.cpp module_state_scope_test.cpp
                   port_handover_test.cpp records_test.cpp request_table_test.cpp touch_waits_test.cpp)
vantrix_test_suite(driver_cases unit driver_cases_test.cpp)
vantrix_test_suite(framework unit collections_test.cpp cstring_test.cpp module_state_test.cpp object_test.cpp)
vantrix_test_suite(link unit commands_test.cpp device_counts_test.cpp firmware_test.cpp framing_test.cpp
                   non_serial_names_test.cpp notifications_test.cpp port_test.cpp reader_barrier.cpp requests_test.cpp
                   stop_in_handlers_test.cpp test_window.cpp working_ports_test.cpp)
vantrix_test_suite(messages unit exports_test.cpp ini_file_test.cpp language_file_test.cpp message_table_test.cpp)
target_link_libraries(test_messages PRIVATE vantrix_failing_new)
vantrix_test_suite(platform unit gdi_lines_test.cpp gdi_log_test.cpp gdi_objects_test.cpp gdi_png_test.cpp
                   gdi_shapes_test.cpp gdi_text_test.cpp gdi_window_test.cpp kernel_files_test.cpp
                   kernel_handle_table_test.cpp
                   kernel_handles_test.cpp kernel_io_at_once_test.cpp kernel_io_bad_handles_test.cpp kernel_io_requests_test.cpp
                   kernel_io_test.cpp
                   kernel_modules_test.cpp
                   kernel_standin_test.cpp kernel_thread_detach_test.cpp kernel_threads_test.cpp kernel_waits_test.cpp
                   serial_completion_order_test.cpp serial_deadline_timer_test.cpp serial_device_test.cpp
                   serial_silent_line_test.cpp serial_tty_line_test.cpp serial_tty_test.cpp
                   window_input_test.cpp window_lifecycle_test.cpp window_messages_test.cpp window_paint_test.cpp
                   window_reply_test.cpp window_stacking_test.cpp window_timers_test.cpp)
vantrix_test_suite(screen unit calibration_accuracy_test.cpp calibration_mapping_test.cpp calibration_run_test.cpp
                   calibration_store_test.cpp draw_test_test.cpp exact_divisor_test.cpp four_point_test.cpp
                   grid_calibration_test.cpp pivot_test_test.cpp stroke_smoothing_test.cpp tool_destroyed_test.cpp
                   tool_fixture.cpp tool_frame_test.cpp virtual_panel_test.cpp)
vantrix_test_suite(load e2e LOADS_LIBRARY language_at_load_test.cpp lifetime_order_test.cpp load_unload_test.cpp
                    thread_end_test.cpp)
vantrix_test_suite(stress e2e concurrent_ports_test.cpp counting_window.cpp open_close_cycles_test.cpp
                   vanishing_controller_test.cpp)
vantrix_test_suite(tools e2e child_process.cpp vantrix_demo_test.cpp vantrixctl_test.cpp)

# The folders under tests/ that are no suite above: the shared support, the
# Windows test program's and the display tests' sources, the installed-package
# consumers (scripts/test-package.sh).
set(VANTRIX_TEST_FOLDERS_ELSEWHERE support win32 x11 package)
file(GLOB test_folders CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${VANTRIX_ROOT}/tests ${VANTRIX_ROOT}/tests/*)
foreach(folder ${test_folders})
  if(IS_DIRECTORY ${VANTRIX_ROOT}/tests/${folder} AND NOT TARGET test_${folder}
     AND NOT folder IN_LIST VANTRIX_TEST_FOLDERS_ELSEWHERE)
    message(FATAL_ERROR "tests/${folder} is no suite: add a vantrix_test_suite(${folder} ...) to cmake/Tests.cmake")
  endif()
endforeach()

# tests/load: the library as a calling program loads it, and the traced library.
target_compile_definitions(test_load PRIVATE VANTRIX_SO="$<TARGET_FILE:Vantrix>"
                                             VANTRIX_TRACED_SO="$<TARGET_FILE:Vantrix_traced>")
# The traced library finds the program's VantrixLifetimeTrace through the
# program's dynamic symbol table.
set_target_properties(test_load PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(test_load Vantrix Vantrix_traced)

# The Windows test program's sources, run on Linux against libVantrix.so through the
# platform's LoadLibraryA/GetProcAddress, with no simulated hardware registered.
add_executable(test_dll_api ${VANTRIX_WIN32_TEST_SOURCES})
target_include_directories(test_dll_api PRIVATE ${VANTRIX_ROOT} ${VANTRIX_ROOT}/tests ${VANTRIX_ROOT}/include)
target_link_libraries(test_dll_api PRIVATE vantrix_platform GTest::gtest_main)
target_compile_definitions(test_dll_api PRIVATE VANTRIX_SO="$<TARGET_FILE:Vantrix>")
add_dependencies(test_dll_api Vantrix vantrix-ptyserve)
gtest_discover_tests(test_dll_api DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS e2e)
# Every test of the same program once more, each behind its own simulated
# controller on a pty as COM5, so that its controller, working-port and
# touch-driven tests run too. The server is started around each test (the
# listing included) by with-ptyserve.sh, set as the program's launcher from here on.
set_property(TARGET test_dll_api PROPERTY CROSSCOMPILING_EMULATOR
             ${VANTRIX_ROOT}/scripts/with-ptyserve.sh $<TARGET_FILE:vantrix-ptyserve>)
gtest_discover_tests(test_dll_api TEST_PREFIX "on_pty." TEST_LIST test_dll_api_on_pty_TESTS
                     DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS e2e)
vantrix_label_pty_tests(test_dll_api_on_pty_TESTS "." e2e)

# Read by CTest after the discovered tests: the pty label added to theirs.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/pty_labels.cmake "${VANTRIX_PTY_LABELS}")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/pty_labels.cmake)

# tests/tools runs the programs themselves.
target_compile_definitions(test_tools PRIVATE VANTRIXCTL_EXE="$<TARGET_FILE:vantrixctl>"
                                              VANTRIX_DEMO_EXE="$<TARGET_FILE:vantrix-demo>")
add_dependencies(test_tools vantrixctl vantrix-demo)
include(cmake/PackageTests.cmake)
# The PNG test reads the pictures back with zlib.
if(TARGET test_platform)
  target_link_libraries(test_platform PRIVATE ZLIB::ZLIB)
  # The deadline timer's test includes the serial stand-in's own headers.
  target_include_directories(test_platform PRIVATE ${VANTRIX_ROOT}/platform)
endif()

# tests/x11 runs on an X server of its own (cmake/X11Tests.cmake).
include(cmake/X11Tests.cmake)

# tests/daemon runs vantrixd's logic in process.
target_link_libraries(test_daemon PRIVATE vantrixd_service)
