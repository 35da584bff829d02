# Windows: the command-line tool, linked against Vantrix.dll through its import
# library as any calling program is. A tool's *_posix.cpp files are its POSIX
# back-ends; its *_win32.cpp files take their place here.
set(VANTRIX_WINDOWS_TOOLS vantrixctl)
file(GLOB VANTRIX_TOOL_COMMON_SOURCES CONFIGURE_DEPENDS ${VANTRIX_ROOT}/tools/common/*.cpp)
foreach(tool ${VANTRIX_WINDOWS_TOOLS})
  file(GLOB tool_sources CONFIGURE_DEPENDS ${VANTRIX_ROOT}/tools/${tool}/*.cpp)
  list(FILTER tool_sources EXCLUDE REGEX "_posix\\.cpp$")
  add_executable(${tool} ${tool_sources} ${VANTRIX_TOOL_COMMON_SOURCES})
  target_include_directories(${tool} PRIVATE ${VANTRIX_INCLUDE_DIRS})
  target_link_libraries(${tool} PRIVATE Vantrix)
  target_link_options(${tool} PRIVATE -static-libgcc -static-libstdc++ -static)
  vantrix_version_resource(${tool} ${tool}.exe VFT_APP "Vantrix ${tool}")
endforeach()
