# The writer's benchmark tools (see writer_bench.cpp); included from
# bench/CMakeLists.txt.
add_executable(gen_herbs ${CMAKE_CURRENT_LIST_DIR}/gen_herbs.cpp)
target_link_libraries(gen_herbs PRIVATE herbal_writer)
add_executable(writer_bench ${CMAKE_CURRENT_LIST_DIR}/writer_bench.cpp)
target_link_libraries(writer_bench PRIVATE herbal_common)
add_dependencies(writer_bench gen_herbs)
set_target_properties(gen_herbs writer_bench PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
