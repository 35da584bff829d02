# Windows: the command-line tool, linked against Vantrix.dll through its import
# library as any calling program is. Its *_win32.cpp back-ends take the place of
# the *_posix.cpp ones of the Linux build.
set(VANTRIX_WINDOWS_TOOLS vantrixctl)
vantrix_sources(VANTRIX_TOOL_COMMON_SOURCES tools/common thread_window.cpp)
vantrix_sources(VANTRIXCTL_SOURCES tools/vantrixctl commands.cpp eeprom.cpp host_win32.cpp line_watch_win32.cpp
                 main.cpp monitor.cpp port_diagnosis_win32.cpp port_list_win32.cpp port_target.cpp
                 ELSEWHERE host_posix.cpp line_watch_posix.cpp port_diagnosis_posix.cpp port_list_posix.cpp)
add_executable(vantrixctl ${VANTRIXCTL_SOURCES} ${VANTRIX_TOOL_COMMON_SOURCES})
target_include_directories(vantrixctl PRIVATE ${VANTRIX_INCLUDE_DIRS})
target_link_libraries(vantrixctl PRIVATE Vantrix)
target_link_options(vantrixctl PRIVATE -static-libgcc -static-libstdc++ -static)
vantrix_version_resource(vantrixctl vantrixctl.exe VFT_APP "Vantrix vantrixctl")
