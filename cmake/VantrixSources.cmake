# Source lists of the library's layers, shared by the Linux and Windows builds.
# Each folder's .cpp files are picked up by glob, so a new file needs no edit here.
set(VANTRIX_ROOT ${CMAKE_CURRENT_SOURCE_DIR})

file(GLOB VANTRIX_FRAMEWORK_SOURCES CONFIGURE_DEPENDS ${VANTRIX_ROOT}/framework/*.cpp)
file(GLOB VANTRIX_MESSAGES_SOURCES CONFIGURE_DEPENDS ${VANTRIX_ROOT}/messages/*.cpp)
file(GLOB VANTRIX_DRIVER_SOURCES CONFIGURE_DEPENDS ${VANTRIX_ROOT}/driver/*.cpp)
file(GLOB VANTRIX_LINK_SOURCES CONFIGURE_DEPENDS ${VANTRIX_ROOT}/link/*.cpp)
file(GLOB VANTRIX_SCREEN_SOURCES CONFIGURE_DEPENDS ${VANTRIX_ROOT}/screen/*.cpp)

# The DLL entry differs per target: driver/entry/ holds one file per target.
set(VANTRIX_ENTRY_WIN32 ${VANTRIX_ROOT}/driver/entry/entry_win32.cpp)
set(VANTRIX_ENTRY_POSIX ${VANTRIX_ROOT}/driver/entry/entry_posix.cpp)

set(VANTRIX_CORE_SOURCES
    ${VANTRIX_FRAMEWORK_SOURCES} ${VANTRIX_MESSAGES_SOURCES} ${VANTRIX_DRIVER_SOURCES}
    ${VANTRIX_LINK_SOURCES} ${VANTRIX_SCREEN_SOURCES})

# The touch driver's request core, in C: built into the in-process simulated
# driver, the kernel-mode driver and the Linux daemon.
set(VANTRIX_DRIVER_CORE_SOURCES
    ${VANTRIX_ROOT}/testbed/driver/core/palmlink_core.c ${VANTRIX_ROOT}/testbed/driver/core/palmlink_requests.c)
set(VANTRIX_DRIVER_CORE_HEADERS
    ${VANTRIX_ROOT}/testbed/driver/core/palmlink_core.h ${VANTRIX_ROOT}/testbed/driver/core/palmlink_core_internal.h)

set(VANTRIX_INCLUDE_DIRS ${VANTRIX_ROOT} ${VANTRIX_ROOT}/include ${VANTRIX_ROOT}/platform/include)
