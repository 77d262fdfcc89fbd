# The Google Benchmark programs, one per file of bench/, on the harness (and the renderer, for
# the benchmarks that draw).
if(NOT ZELVORA_BENCH)
  return()
endif()

file(GLOB ZEL_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
foreach(src ${ZEL_BENCH_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  if((name STREQUAL "render_bench" OR name STREQUAL "screens_bench") AND NOT TARGET zel_render)
    continue()
  endif()
  zel_add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE zelvora_harness benchmark::benchmark)
  # Benchmarks run on the build machine and may read fixtures from the sources.
  target_compile_definitions(${name} PRIVATE ZELVORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endforeach()

if(TARGET render_bench)
  # It measures the renderer's own pieces, on pixman directly.
  target_include_directories(render_bench PRIVATE ${PROJECT_SOURCE_DIR}/engine/render/src)
  target_link_libraries(render_bench PRIVATE zel_render PkgConfig::ZEL_RENDER_DEPS)
endif()

# These draw screens on the stand-in pack (render.cmake runs before the targets exist).
foreach(drawing screens_bench makeup_bench)
  if(TARGET ${drawing} AND TARGET zel_render)
    target_link_libraries(${drawing} PRIVATE zel_render PkgConfig::ZEL_RENDER_DEPS)
    target_compile_definitions(${drawing} PRIVATE ZELVORA_PACK_DIR="${CMAKE_BINARY_DIR}/assets/pack")
  endif()
endforeach()
