# The C calling programs of tests/package for Linux, built here against the
# build's own libraries, with the simulated controller on a pty.
include(${VANTRIX_ROOT}/tests/package/consumers.cmake)
vantrix_linux_consumers(Vantrix vantrix_platform)
foreach(name own_names c_platform)
  target_include_directories(${name} PRIVATE ${VANTRIX_ROOT}/include)
  add_test(NAME package_${name} COMMAND ${VANTRIX_ROOT}/scripts/with-ptyserve.sh
                                        $<TARGET_FILE:vantrix-ptyserve> $<TARGET_FILE:${name}>)
  set_tests_properties(package_${name} PROPERTIES TIMEOUT 60 LABELS "e2e;pty")
endforeach()
