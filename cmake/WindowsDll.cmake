# Windows (mingw-w64 i686 cross build): Vantrix.dll on the real Win32 API.
add_library(Vantrix SHARED ${VANTRIX_CORE_SOURCES} ${VANTRIX_ENTRY_WIN32} ${VANTRIX_ROOT}/Vantrix.def)
target_include_directories(Vantrix PRIVATE ${VANTRIX_INCLUDE_DIRS})
target_compile_definitions(Vantrix PRIVATE VANTRIX_BUILDING)
set_target_properties(Vantrix PROPERTIES PREFIX "" OUTPUT_NAME Vantrix)
target_link_options(Vantrix PRIVATE -static-libgcc -static-libstdc++ -static)
