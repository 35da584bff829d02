# The X11 display backend (platform/x11) over xcb, the programs that show the
# tools on a display, and their tests under Xvfb. None of it enters the touch
# library. VANTRIX_X11: AUTO builds it when xcb's development files are there,
# ON insists on it (CI), OFF leaves it out.
set(VANTRIX_X11 AUTO CACHE STRING "X11 display backend: AUTO, ON or OFF")
# The programs that need the backend; LinuxTargets.cmake skips them without it.
set(VANTRIX_X11_TOOLS vantrix-calibrate vantrix-drawtest vantrix-pivot)

if(NOT VANTRIX_X11 STREQUAL "OFF")
  find_package(PkgConfig)
  if(PkgConfig_FOUND)
    pkg_check_modules(VANTRIX_XCB IMPORTED_TARGET xcb xcb-shm xcb-randr)
    # The tests' own client: XTEST input, XFixes for the cursor.
    pkg_check_modules(VANTRIX_XCB_TEST IMPORTED_TARGET xcb-xtest xcb-xfixes)
  endif()
  if(VANTRIX_X11 STREQUAL "ON" AND NOT VANTRIX_XCB_FOUND)
    message(FATAL_ERROR "VANTRIX_X11=ON but xcb, xcb-shm and xcb-randr were not found (scripts/install-deps.sh)")
  endif()
endif()

if(VANTRIX_XCB_FOUND)
  vantrix_sources(VANTRIX_X11_SOURCES platform/x11 x11_display.cpp x11_image.cpp x11_keys.cpp x11_monitor.cpp
                   x11_windows.cpp)
  add_library(vantrix_x11 STATIC ${VANTRIX_X11_SOURCES})
  target_include_directories(vantrix_x11 PUBLIC ${VANTRIX_ROOT} PRIVATE ${VANTRIX_ROOT}/platform)
  target_link_libraries(vantrix_x11 PUBLIC vantrix_platform PkgConfig::VANTRIX_XCB)

  # tools/display: what the display programs share.
  vantrix_sources(VANTRIX_DISPLAY_TOOL_SOURCES tools/display mouse_finger.cpp tool_session.cpp touch_setup.cpp)
  add_library(vantrix_display_tools STATIC ${VANTRIX_DISPLAY_TOOL_SOURCES})
  target_include_directories(vantrix_display_tools PUBLIC ${VANTRIX_ROOT} ${VANTRIX_ROOT}/include)
  target_link_libraries(vantrix_display_tools PUBLIC Vantrix vantrix_testbed vantrix_x11)
endif()

# Called by LinuxTargets.cmake once the programs exist.
function(vantrix_link_display_tools)
  if(NOT TARGET vantrix_x11)
    return()
  endif()
  foreach(tool ${VANTRIX_X11_TOOLS} vantrix-demo)
    if(TARGET ${tool})
      target_link_libraries(${tool} PRIVATE vantrix_display_tools)
      target_compile_definitions(${tool} PRIVATE VANTRIX_WITH_X11)
    endif()
  endforeach()
endfunction()
