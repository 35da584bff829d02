# One GoogleTest program per folder under tests/ (tests/platform -> test_platform).
# In-process suites link the static core and the testbed; the folder tests/load
# loads libVantrix.so with dlopen as a calling program would.
find_package(GTest REQUIRED)
include(GoogleTest)

# tests/support: fixtures and helpers shared by the suites.
file(GLOB VANTRIX_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${VANTRIX_ROOT}/tests/support/*.cpp)
if(VANTRIX_TEST_SUPPORT_SOURCES)
  add_library(vantrix_test_support STATIC ${VANTRIX_TEST_SUPPORT_SOURCES})
  target_include_directories(vantrix_test_support PUBLIC ${VANTRIX_ROOT} ${VANTRIX_ROOT}/tests ${VANTRIX_ROOT}/include)
  target_link_libraries(vantrix_test_support PUBLIC vantrix_testbed vantrix_platform GTest::gtest)
endif()

# Vantrix_traced: libVantrix.so built from the same sources with the lifetime
# trace on, for the load tests of the static objects' order.
add_library(Vantrix_traced SHARED ${VANTRIX_CORE_SOURCES} ${VANTRIX_ENTRY_POSIX})
target_include_directories(Vantrix_traced PRIVATE ${VANTRIX_INCLUDE_DIRS})
target_compile_definitions(Vantrix_traced PRIVATE VANTRIX_BUILDING VANTRIX_LIFETIME_TRACE)
target_link_libraries(Vantrix_traced PRIVATE vantrix_platform)
set_target_properties(Vantrix_traced PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_options(Vantrix_traced PRIVATE -Wl,--no-undefined)

# CTest labels: "unit" for the in-process suites, "e2e" for the suites that run
# programs or load the built library, and "pty" besides for every test that talks
# over a pseudo-terminal (the pty attachment, the pty port tests, vantrixctl's
# tests, the Windows program behind its served controller). `ctest -L unit` is the
# quick run while working.
set(VANTRIX_E2E_SUITES load tools stress)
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

file(GLOB VANTRIX_TEST_DIRS LIST_DIRECTORIES true ${VANTRIX_ROOT}/tests/*)
foreach(dir ${VANTRIX_TEST_DIRS})
  get_filename_component(suite ${dir} NAME)
  # tests/package: programs built against an installed package (scripts/test-package.sh).
  if(NOT IS_DIRECTORY ${dir} OR suite STREQUAL "win32" OR suite STREQUAL "support" OR suite STREQUAL "x11"
     OR suite STREQUAL "package")
    continue()
  endif()
  file(GLOB suite_sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT suite_sources)
    continue()
  endif()
  add_executable(test_${suite} ${suite_sources})
  if(TARGET vantrix_test_support)
    target_link_libraries(test_${suite} PRIVATE vantrix_test_support)
  endif()
  target_include_directories(test_${suite} PRIVATE ${VANTRIX_ROOT} ${VANTRIX_ROOT}/tests)
  if(suite STREQUAL "load")
    target_link_libraries(test_${suite} PRIVATE vantrix_testbed vantrix_platform GTest::gtest_main)
    target_include_directories(test_${suite} PRIVATE ${VANTRIX_ROOT}/include)
    target_compile_definitions(test_${suite} PRIVATE VANTRIX_SO="$<TARGET_FILE:Vantrix>"
                                                     VANTRIX_TRACED_SO="$<TARGET_FILE:Vantrix_traced>")
    # The traced library finds the program's VantrixLifetimeTrace through the
    # program's dynamic symbol table.
    set_target_properties(test_${suite} PROPERTIES ENABLE_EXPORTS ON)
    add_dependencies(test_${suite} Vantrix Vantrix_traced)
  else()
    target_link_libraries(test_${suite} PRIVATE vantrix_core vantrix_testbed GTest::gtest_main)
  endif()
  if(suite IN_LIST VANTRIX_E2E_SUITES)
    set(label e2e)
  else()
    set(label unit)
  endif()
  gtest_discover_tests(test_${suite} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${label})
  vantrix_label_pty_tests(test_${suite}_TESTS "${VANTRIX_PTY_TESTS}" ${label})
endforeach()

# The Windows test program's sources, run on Linux against libVantrix.so through the
# platform's LoadLibraryA/GetProcAddress, with no simulated hardware registered.
file(GLOB VANTRIX_WIN32_TEST_SOURCES CONFIGURE_DEPENDS ${VANTRIX_ROOT}/tests/win32/*.cpp)
if(VANTRIX_WIN32_TEST_SOURCES)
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
endif()

# Read by CTest after the discovered tests: the pty label added to theirs.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/pty_labels.cmake "${VANTRIX_PTY_LABELS}")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/pty_labels.cmake)

# tests/tools runs the programs themselves.
if(TARGET test_tools)
  target_compile_definitions(test_tools PRIVATE VANTRIXCTL_EXE="$<TARGET_FILE:vantrixctl>"
                                                VANTRIX_DEMO_EXE="$<TARGET_FILE:vantrix-demo>")
  add_dependencies(test_tools vantrixctl vantrix-demo)
endif()
include(cmake/PackageTests.cmake)

# tests/x11 runs on an X server of its own (cmake/X11Tests.cmake).
include(cmake/X11Tests.cmake)

# tests/daemon runs vantrixd's logic in process.
if(TARGET test_daemon)
  target_link_libraries(test_daemon PRIVATE vantrixd_service)
endif()
