# herbal_test(<name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>])
#
# Builds one GoogleTest executable and registers it with CTest under <name>.
# Test executables stay out of bin/ so that folder holds only what is shipped.
function(herbal_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "HERBAL_BIN_DIR=${HERBAL_BIN_DIR};HERBAL_SOURCE_DIR=${CMAKE_SOURCE_DIR};HERBAL_BINARY_DIR=${CMAKE_BINARY_DIR};${ARG_ENV}")
endfunction()
