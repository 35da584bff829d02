# The C calling programs for Linux: own_names (its own Sleep, CloseHandle and
# ReadFile, exported) and c_platform (the platform's C header). C99, and no
# warning from the headers they include. Both need a controller: they run with
# scripts/with-ptyserve.sh.
function(vantrix_linux_consumers library platform)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  foreach(name own_names c_platform)
    add_executable(${name} ${dir}/${name}.c)
    set_target_properties(${name} PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
    target_compile_options(${name} PRIVATE -Wall -Wextra -pedantic -Werror)
    target_link_libraries(${name} PRIVATE ${library})
  endforeach()
  target_link_libraries(c_platform PRIVATE ${platform})
  set_target_properties(own_names PROPERTIES ENABLE_EXPORTS ON)
endfunction()
