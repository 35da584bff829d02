# The platform tests that use nothing but Win32, built as a Windows program and
# run under Wine (scripts/test-wine-platform.sh): the same sources that test our
# stand-in on Linux then show what a real Win32 does.
set(VANTRIX_CONFORMANCE_SOURCES
    kernel_handles_test.cpp
    kernel_io_bad_handles_test.cpp
    kernel_threads_test.cpp
    kernel_waits_test.cpp
    serial_silent_line_test.cpp
    window_lifecycle_test.cpp
    window_messages_test.cpp
    window_paint_test.cpp
    window_timers_test.cpp
    window_reply_test.cpp)
list(TRANSFORM VANTRIX_CONFORMANCE_SOURCES PREPEND ${VANTRIX_ROOT}/tests/platform/)

if(VANTRIX_TESTS)
  if(NOT TARGET gtest_main)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
  add_executable(vantrix_platform_conformance ${VANTRIX_CONFORMANCE_SOURCES})
  # The repository root last, for the one message pump (tools/common).
  target_include_directories(vantrix_platform_conformance PRIVATE ${VANTRIX_ROOT}/platform/include
                                                                   ${VANTRIX_ROOT}/tests ${VANTRIX_ROOT}/tests/platform
                                                                   ${VANTRIX_ROOT})
  target_link_libraries(vantrix_platform_conformance PRIVATE gtest_main)
  target_link_options(vantrix_platform_conformance PRIVATE -static-libgcc -static-libstdc++ -static)
endif()
