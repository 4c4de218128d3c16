# The browsing functions of the main window: pure text builders and the data
# source's registration pieces, a library of their own so that they are tested
# without a window. Included from program/CMakeLists.txt.
add_library(herbal_browsing STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Browsing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataSource.cpp)
target_include_directories(herbal_browsing PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(herbal_browsing PUBLIC herbal_common herbal_dataaccess PRIVATE herbal_shipped_password)

herbal_test(browsing_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Browsing_test.cpp ${CMAKE_CURRENT_LIST_DIR}/DataSource_test.cpp
  LIBS herbal_browsing)

# The browsing handlers end to end. The executable sits in a folder of its own
# because the handlers look for the database beside the running executable;
# its cases share that database, so they run one at a time.
herbal_test(browsing_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Unit1Browsing_test.cpp
  LIBS herbal_program herbal_testing herbal_shipped_password
  ENV QT_QPA_PLATFORM=offscreen LC_ALL=C LANG=C
  ONE_AT_A_TIME)
set_target_properties(browsing_e2e_test PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/browsing_e2e)
# A stand-in for the program's start that the test of folder names links
# into folders of awkward names and runs from there.
add_executable(start_in_folder ${CMAKE_CURRENT_LIST_DIR}/testing/start_in_folder.cpp)
target_link_libraries(start_in_folder PRIVATE herbal_program herbal_testing)
set_target_properties(start_in_folder PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/browsing_e2e)
add_dependencies(browsing_e2e_test start_in_folder)
if(TARGET herbalaccessodbc)
  add_dependencies(browsing_e2e_test herbalaccessodbc)
endif()
