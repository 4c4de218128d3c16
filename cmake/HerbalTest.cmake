# herbal_test(<name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>]
#             [ONE_AT_A_TIME])
#
# Builds one GoogleTest executable and registers each of its test cases with
# CTest as "<name>.<Suite>.<Case>", so that a case that cannot run (GTEST_SKIP)
# is counted by ctest as not run instead of hiding inside a passing executable.
# Test executables stay out of bin/ so that folder holds only what is shipped.
#
# Every test gets HERBAL_BIN_DIR, HERBAL_SOURCE_DIR, HERBAL_BINARY_DIR and
# HERBAL_ACCESS_SAMPLES (see testing/access_samples.h) in its environment, and
# in the sanitize build the sanitizers' options with leak checking on.
# ONE_AT_A_TIME keeps ctest from running two cases of the executable at once,
# for cases that share files outside a temporary folder.
include(GoogleTest)

# herbal_shared_folder(<var> <name>): sets <var> to the test data folder
# shared/<name> beside the source tree or beside one of the folders above it
# (read in place, never copied into the repository), or to "" without one.
function(herbal_shared_folder out name)
  set(found "")
  get_filename_component(dir "${CMAKE_SOURCE_DIR}" DIRECTORY)
  while(TRUE)
    if(IS_DIRECTORY "${dir}/shared/${name}")
      set(found "${dir}/shared/${name}")
      break()
    endif()
    get_filename_component(parent "${dir}" DIRECTORY)
    if(parent STREQUAL dir)
      break()
    endif()
    set(dir "${parent}")
  endwhile()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The folder of the database files made by Microsoft Access, read in place:
# the setting when given, else shared/access-samples beside the source tree or
# beside one of the folders above it; empty when there is none.
set(HERBAL_ACCESS_SAMPLES "" CACHE PATH
    "Folder of the Access-made sample files (empty: look for shared/access-samples above the source tree)")
set(herbal_access_samples "${HERBAL_ACCESS_SAMPLES}")
if(herbal_access_samples STREQUAL "")
  herbal_shared_folder(herbal_access_samples access-samples)
endif()
if(herbal_access_samples STREQUAL "")
  message(STATUS "Access sample files: none found; the tests that read them will be skipped")
else()
  message(STATUS "Access sample files: ${herbal_access_samples}")
endif()
set(HERBAL_TEST_ENVIRONMENT
    "HERBAL_BIN_DIR=${HERBAL_BIN_DIR}"
    "HERBAL_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "HERBAL_BINARY_DIR=${CMAKE_BINARY_DIR}"
    "HERBAL_ACCESS_SAMPLES=${herbal_access_samples}")
# The sanitize build checks every test (and every program a test runs) for
# leaks, with full allocation stacks so that the suppressions name the one
# function of another library that keeps memory until exit.
if(HERBAL_SANITIZE)
  list(APPEND HERBAL_TEST_ENVIRONMENT
       "ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=0"
       "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/testing/lsan_suppressions.txt:print_suppressions=0"
       "UBSAN_OPTIONS=print_stacktrace=1")
endif()

function(herbal_test name)
  cmake_parse_arguments(ARG "ONE_AT_A_TIME" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The cases are listed when ctest runs, so that a build never runs a test.
  # gtest_discover_tests marks a case whose output says "[  SKIPPED ]" as not run.
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    TEST_LIST ${name}_TESTS
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
  # gtest_discover_tests splits list-valued properties, so the environment is
  # set by a script of its own that ctest reads after the list of cases.
  set(environment ${HERBAL_TEST_ENVIRONMENT} ${ARG_ENV})
  set(lock "")
  if(ARG_ONE_AT_A_TIME)
    set(lock " RESOURCE_LOCK ${name}")
  endif()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${script}"
       "if(${name}_TESTS)\n"
       "  set_tests_properties(\${${name}_TESTS} PROPERTIES\n"
       "    ENVIRONMENT [==[${environment}]==]${lock})\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
