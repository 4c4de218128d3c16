# The dialect's benchmark (see dialect_bench.cpp); included from
# bench/CMakeLists.txt.
add_executable(dialect_bench ${CMAKE_CURRENT_LIST_DIR}/dialect_bench.cpp)
target_link_libraries(dialect_bench PRIVATE herbal_driver_sql_dialect)
set_target_properties(dialect_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
