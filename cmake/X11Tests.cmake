# The display backend's tests: one program run on a private Xvfb server, with
# input from XTEST. Built with the backend; run where Xvfb is installed, and
# required with VANTRIX_X11=ON (CI), where scripts/install-deps.sh installs it.
if(NOT TARGET vantrix_x11)
  return()
endif()
find_program(VANTRIX_XVFB Xvfb)
if(NOT VANTRIX_XVFB OR NOT VANTRIX_XCB_TEST_FOUND)
  if(VANTRIX_X11 STREQUAL "ON")
    message(FATAL_ERROR "VANTRIX_X11=ON but Xvfb, xcb-xtest or xcb-xfixes is missing (scripts/install-deps.sh)")
  endif()
  message(STATUS "X11 display tests left out: Xvfb, xcb-xtest or xcb-xfixes not found")
  return()
endif()
vantrix_sources(VANTRIX_X11_TEST_SOURCES tests/x11 x_client.cpp x_display_test.cpp x_programs_test.cpp
                 x_tool_fixture.cpp x_tools_test.cpp)
add_executable(test_x11 ${VANTRIX_X11_TEST_SOURCES} ${VANTRIX_ROOT}/tests/screen/tool_fixture.cpp
                        ${VANTRIX_ROOT}/tests/tools/child_process.cpp)
target_compile_definitions(test_x11 PRIVATE VANTRIX_CALIBRATE_EXE="$<TARGET_FILE:vantrix-calibrate>"
                                            VANTRIX_DRAWTEST_EXE="$<TARGET_FILE:vantrix-drawtest>"
                                            VANTRIX_PIVOT_EXE="$<TARGET_FILE:vantrix-pivot>")
add_dependencies(test_x11 vantrix-calibrate vantrix-drawtest vantrix-pivot)
target_include_directories(test_x11 PRIVATE ${VANTRIX_ROOT} ${VANTRIX_ROOT}/tests ${VANTRIX_ROOT}/include)
target_link_libraries(test_x11 PRIVATE vantrix_test_support vantrix_core vantrix_testbed vantrix_x11
                                       PkgConfig::VANTRIX_XCB PkgConfig::VANTRIX_XCB_TEST GTest::gtest_main)
# Each test is its own CTest entry on an Xvfb server of its own (x11_on_xvfb.<test>):
# with-xvfb.sh is the program's launcher, for the listing too. The screenshots in
# docs/ come from these tests: VANTRIX_X11_SCREENSHOTS=DIR.
set_property(TARGET test_x11 PROPERTY CROSSCOMPILING_EMULATOR ${VANTRIX_ROOT}/scripts/with-xvfb.sh --screen 1280x800)
gtest_discover_tests(test_x11 TEST_PREFIX "x11_on_xvfb." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 LABELS e2e)
