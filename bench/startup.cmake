# The start-up benchmark's tools (run by bench/startup_bench); included from
# bench/CMakeLists.txt.
find_package(X11)
if(X11_FOUND)
  add_executable(window_timer ${CMAKE_CURRENT_LIST_DIR}/window_timer.cpp)
  target_link_libraries(window_timer PRIVATE X11::X11)
  set_target_properties(window_timer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
add_executable(empty_window ${CMAKE_CURRENT_LIST_DIR}/empty_window.cpp)
target_link_libraries(empty_window PRIVATE Qt6::Widgets)
set_target_properties(empty_window PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_executable(fair_window ${CMAKE_CURRENT_LIST_DIR}/fair_window.cpp)
target_link_libraries(fair_window PRIVATE herbal_components)
set_target_properties(fair_window PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_executable(click_bench ${CMAKE_CURRENT_LIST_DIR}/click_bench.cpp)
target_link_libraries(click_bench PRIVATE herbal_program)
set_target_properties(click_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
