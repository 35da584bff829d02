# The import library callers link, libVantrix.dll.a. A __stdcall declaration of
# Vantrix.h makes a caller ask for Name@N, which must import the export _Name@N;
# the linker's own import library names that symbol _Name@N, one underscore
# more than any caller asks for. So the import library is made from Vantrix.def
# with each stdcall export as "Name@N == _Name@N" (plain names as they stand),
# and replaces the linker's after every link of the DLL.
find_program(VANTRIX_DLLTOOL NAMES ${CMAKE_DLLTOOL} i686-w64-mingw32-dlltool REQUIRED)

file(STRINGS ${VANTRIX_ROOT}/Vantrix.def def_lines)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VANTRIX_ROOT}/Vantrix.def)
set(import_exports "")
set(in_exports OFF)
foreach(line IN LISTS def_lines)
  if(line MATCHES "^EXPORTS")
    set(in_exports ON)
  elseif(in_exports AND line MATCHES "^[ \t]*([^ \t=;]+)")
    set(exported ${CMAKE_MATCH_1})
    if(exported MATCHES "^_(.+@[0-9]+)$")
      string(APPEND import_exports "${CMAKE_MATCH_1} == ${exported}\n")
    else()
      string(APPEND import_exports "${exported}\n")
    endif()
  endif()
endforeach()
set(VANTRIX_IMPORT_DEF ${CMAKE_BINARY_DIR}/Vantrix-import.def)
file(CONFIGURE OUTPUT ${VANTRIX_IMPORT_DEF} CONTENT "LIBRARY Vantrix.dll\nEXPORTS\n${import_exports}")

add_custom_command(TARGET Vantrix POST_BUILD
  COMMAND ${VANTRIX_DLLTOOL} --input-def ${VANTRIX_IMPORT_DEF} --dllname Vantrix.dll
          --output-lib $<TARGET_LINKER_FILE:Vantrix>
  COMMENT "Import library for callers of Vantrix.h"
  VERBATIM)
