# vantrix_version_resource(TARGET FILENAME FILETYPE DESCRIPTION): gives TARGET a
# VERSIONINFO resource with the version of include/Vantrix.h.
enable_language(RC)
function(vantrix_version_resource target filename filetype description)
  set(VANTRIX_RC_NAME ${target})
  set(VANTRIX_RC_FILENAME ${filename})
  set(VANTRIX_RC_FILETYPE ${filetype})
  set(VANTRIX_RC_DESCRIPTION ${description})
  set(rc ${CMAKE_BINARY_DIR}/version-resources/${target}.rc)
  configure_file(${VANTRIX_ROOT}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
