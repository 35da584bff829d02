# The project version comes from include/Vantrix.h, its one source:
# sets VANTRIX_VERSION (MAJOR.MINOR.PATCH) before project().
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../include/Vantrix.h VANTRIX_VERSION_LINES
     REGEX "^#define VANTRIX_VERSION_(MAJOR|MINOR|PATCH) +[0-9]+$")
foreach(part MAJOR MINOR PATCH)
  if(NOT VANTRIX_VERSION_LINES MATCHES "VANTRIX_VERSION_${part} +([0-9]+)")
    message(FATAL_ERROR "include/Vantrix.h has no VANTRIX_VERSION_${part}")
  endif()
  set(VANTRIX_VERSION_${part} ${CMAKE_MATCH_1})
endforeach()
set(VANTRIX_VERSION ${VANTRIX_VERSION_MAJOR}.${VANTRIX_VERSION_MINOR}.${VANTRIX_VERSION_PATCH})
