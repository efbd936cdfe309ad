# zuno-tool, the command-line companion, and the benchmarks (one program per file in bench/).
add_executable(zuno-tool tools/zuno_tool.cpp tools/m3u_command.cpp tools/xtream_command.cpp)
target_link_libraries(zuno-tool PRIVATE zuno_core)

if(TARGET benchmark::benchmark)
  file(GLOB bench_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*_bench.cpp)
  foreach(source ${bench_sources})
    get_filename_component(name ${source} NAME_WE)
    add_executable(zuno_${name} ${source})
    target_include_directories(zuno_${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(zuno_${name} PRIVATE zuno_core benchmark::benchmark)
    target_compile_definitions(zuno_${name} PRIVATE ZUNO_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata")
  endforeach()
endif()
