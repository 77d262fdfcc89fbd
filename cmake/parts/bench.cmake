# The Google Benchmark programs, one per file of bench/, on the harness (and the renderer, for
# the benchmarks that draw).
if(NOT ZELVORA_BENCH)
  return()
endif()

file(GLOB ZEL_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
foreach(src ${ZEL_BENCH_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  # A benchmark that draws includes the renderer's headers; without the renderer it is left out.
  file(READ ${src} _zel_bench_text)
  string(FIND "${_zel_bench_text}" "engine/render/" _zel_draws)
  if(NOT _zel_draws EQUAL -1 AND NOT TARGET zel_render)
    continue()
  endif()
  # On libzelvora rather than the harness: cmake/parts/jni.cmake.
  if(name STREQUAL "jni_bench")
    continue()
  endif()
  zel_add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE zelvora_harness benchmark::benchmark)
  # Benchmarks run on the build machine and may read fixtures from the sources and the pack.
  target_compile_definitions(${name} PRIVATE ZELVORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             ZELVORA_PACK_DIR="${CMAKE_BINARY_DIR}/assets/pack")
  if(NOT _zel_draws EQUAL -1)
    target_link_libraries(${name} PRIVATE zel_render PkgConfig::ZEL_RENDER_DEPS)
  endif()
endforeach()

if(TARGET render_bench)
  # It measures the renderer's own pieces, on pixman directly.
  target_include_directories(render_bench PRIVATE ${PROJECT_SOURCE_DIR}/engine/render/src)
endif()
