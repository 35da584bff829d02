# The import library callers link, libVantrix.dll.a. A __stdcall declaration of
# Vantrix.h makes a caller ask for Name@N, which must import the export _Name@N;
# the linker's own import library names that symbol _Name@N, one underscore
# more than any caller asks for. So the import library is made from Vantrix.def
# with each stdcall export as "Name@N == _Name@N" (plain names as they stand),
# and replaces the linker's after every link of the DLL.
find_program(VANTRIX_DLLTOOL NAMES ${CMAKE_DLLTOOL} i686-w64-mingw32-dlltool REQUIRED)

include(${VANTRIX_ROOT}/cmake/DefExports.cmake)
vantrix_def_exports(def_exports)
set(import_exports "")
foreach(exported IN LISTS def_exports)
  if(exported MATCHES "^_(.+@[0-9]+)$")
    string(APPEND import_exports "${CMAKE_MATCH_1} == ${exported}\n")
  else()
    string(APPEND import_exports "${exported}\n")
  endif()
endforeach()
set(VANTRIX_IMPORT_DEF ${CMAKE_BINARY_DIR}/Vantrix-import.def)
file(CONFIGURE OUTPUT ${VANTRIX_IMPORT_DEF} CONTENT "LIBRARY Vantrix.dll\nEXPORTS\n${import_exports}")

add_custom_command(TARGET Vantrix POST_BUILD
  COMMAND ${VANTRIX_DLLTOOL} --input-def ${VANTRIX_IMPORT_DEF} --dllname Vantrix.dll
          --output-lib $<TARGET_LINKER_FILE:Vantrix>
  COMMENT "Import library for callers of Vantrix.h"
  VERBATIM)
