# The simulated touch driver as a kernel-mode driver (palmlink.sys), for the Wine
# stage: built with the cross compiler straight, without the C runtime and the
# default Windows libraries that CMake links into programs. The requests are
# answered by the driver's request core (testbed/driver/core), shared with the
# in-process driver and the Linux daemon.
vantrix_sources(VANTRIX_WINDOWS_DRIVER_SOURCES testbed/windows-driver dispatch.c entry.c ports.c test_control.c
                 waits.c)
list(APPEND VANTRIX_WINDOWS_DRIVER_SOURCES ${VANTRIX_DRIVER_CORE_SOURCES})
if(VANTRIX_WINDOWS_DRIVER_SOURCES)
  set(driver_dir ${VANTRIX_ROOT}/testbed/windows-driver)
  set(driver_objects)
  foreach(source ${VANTRIX_WINDOWS_DRIVER_SOURCES})
    get_filename_component(stem ${source} NAME_WE)
    set(object ${CMAKE_BINARY_DIR}/windows-driver/${stem}.o)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/windows-driver
      COMMAND ${CMAKE_C_COMPILER} -std=c11 -O2 -Wall -Wextra -Werror -ffreestanding -fno-stack-protector
              -I${driver_dir} -I${VANTRIX_ROOT} -c ${source} -o ${object}
      DEPENDS ${source} ${driver_dir}/palmlink.h ${driver_dir}/palmlink_test_control.h ${VANTRIX_DRIVER_CORE_HEADERS}
      VERBATIM)
    list(APPEND driver_objects ${object})
  endforeach()
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/palmlink.sys
    COMMAND ${CMAKE_C_COMPILER} -nostdlib -shared -Wl,--subsystem,native -Wl,--entry,_DriverEntry@8
            ${driver_objects} -o ${CMAKE_BINARY_DIR}/palmlink.sys -lntoskrnl -lhal
    DEPENDS ${driver_objects}
    VERBATIM)
  add_custom_target(palmlink_driver ALL DEPENDS ${CMAKE_BINARY_DIR}/palmlink.sys)
endif()
