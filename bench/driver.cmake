# The Access driver's benchmark (see driver_bench.cpp); included from
# bench/CMakeLists.txt.
add_executable(driver_bench ${CMAKE_CURRENT_LIST_DIR}/driver_bench.cpp)
target_link_libraries(driver_bench PRIVATE herbal_common PkgConfig::ODBC)
target_compile_definitions(driver_bench PRIVATE
  HERBAL_GEN_HERBS="$<TARGET_FILE:gen_herbs>"
  HERBAL_DRIVER="$<TARGET_FILE:herbalaccessodbc>")
add_dependencies(driver_bench gen_herbs herbalaccessodbc)
set_target_properties(driver_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# Threads querying through the driver while the database is replaced by
# rename every millisecond (see replaced_database_run.cpp).
find_package(Threads REQUIRED)
add_executable(replaced_database_run ${CMAKE_CURRENT_LIST_DIR}/replaced_database_run.cpp)
target_link_libraries(replaced_database_run PRIVATE herbal_common PkgConfig::ODBC Threads::Threads)
target_compile_definitions(replaced_database_run PRIVATE
  HERBAL_GEN_HERBS="$<TARGET_FILE:gen_herbs>"
  HERBAL_DRIVER="$<TARGET_FILE:herbalaccessodbc>")
add_dependencies(replaced_database_run gen_herbs herbalaccessodbc)
set_target_properties(replaced_database_run PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# A join on a Long key through the driver against SQLite in memory (see
# join_bench.cpp).
add_executable(join_bench ${CMAKE_CURRENT_LIST_DIR}/join_bench.cpp)
target_link_libraries(join_bench PRIVATE herbal_common herbal_writer SQLite::SQLite3 PkgConfig::ODBC)
target_compile_definitions(join_bench PRIVATE HERBAL_DRIVER="$<TARGET_FILE:herbalaccessodbc>")
add_dependencies(join_bench herbalaccessodbc)
set_target_properties(join_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
