# The calibration arithmetic's tests, built as a 32-bit Windows program and run
# under Wine (scripts/test-wine-platform.sh): the DLL maps every report with the
# i686 build of this code, whose fast paths and fallbacks must give the same
# results as the x86-64 build the Linux suites test.
if(VANTRIX_TESTS)
  add_executable(vantrix_arithmetic_tests
                 ${VANTRIX_ROOT}/tests/screen/calibration_mapping_test.cpp
                 ${VANTRIX_ROOT}/tests/screen/exact_divisor_test.cpp
                 ${VANTRIX_ROOT}/screen/calibration_mapping.cpp
                 ${VANTRIX_ROOT}/screen/corner_mapping.cpp
                 ${VANTRIX_ROOT}/screen/grid_correction.cpp)
  target_include_directories(vantrix_arithmetic_tests PRIVATE ${VANTRIX_INCLUDE_DIRS} ${VANTRIX_ROOT}/tests)
  target_link_libraries(vantrix_arithmetic_tests PRIVATE gtest_main)
  target_link_options(vantrix_arithmetic_tests PRIVATE -static-libgcc -static-libstdc++ -static)
endif()
