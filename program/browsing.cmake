# The browsing functions of the main window: pure text builders and the data
# source's registration pieces, a library of their own so that they are tested
# without a window. Included from program/CMakeLists.txt.
add_library(herbal_browsing STATIC
  ${CMAKE_CURRENT_LIST_DIR}/Browsing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataSource.cpp)
target_include_directories(herbal_browsing PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(herbal_browsing PUBLIC herbal_common)

herbal_test(browsing_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Browsing_test.cpp ${CMAKE_CURRENT_LIST_DIR}/DataSource_test.cpp
  LIBS herbal_browsing)
