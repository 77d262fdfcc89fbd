# The software renderer: draws the node tree on pixman images, reads PNGs with libpng, text with
# FreeType, embedded particle images with zlib. The engine core stays free of these; the programs
# that draw link zel_render.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZEL_RENDER_DEPS REQUIRED IMPORTED_TARGET pixman-1 libpng freetype2 zlib)

file(GLOB ZEL_RENDER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/engine/render/src/*.cpp)
add_library(zel_render STATIC ${ZEL_RENDER_SOURCES})
target_include_directories(zel_render
  PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/engine/render/include
  PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/engine/render/src)
target_link_libraries(zel_render PUBLIC zel_engine PRIVATE PkgConfig::ZEL_RENDER_DEPS)

if(ZELVORA_TESTS)
  file(GLOB ZEL_RENDER_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/render/*.cpp)
  add_executable(render_tests ${ZEL_RENDER_TESTS})
  target_link_libraries(render_tests PRIVATE zel_render PkgConfig::ZEL_RENDER_DEPS GTest::gtest GTest::gtest_main)
  gtest_discover_tests(render_tests DISCOVERY_TIMEOUT 60)
endif()

if(ZELVORA_BENCH)
  add_executable(render_bench ${CMAKE_CURRENT_SOURCE_DIR}/engine/render/bench/render_bench.cpp)
  target_include_directories(render_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/engine/render/src)
  target_link_libraries(render_bench PRIVATE zel_render zelvora_game PkgConfig::ZEL_RENDER_DEPS benchmark::benchmark)
  target_compile_definitions(render_bench PRIVATE ZELVORA_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
endif()

# The rangoli's painting frame is measured drawn, on the generated pack.
if(ZELVORA_BENCH AND TARGET rangoli_bench)
  target_link_libraries(rangoli_bench PRIVATE zel_render PkgConfig::ZEL_RENDER_DEPS)
  target_compile_definitions(rangoli_bench PRIVATE ZELVORA_PACK_DIR="${CMAKE_BINARY_DIR}/assets/pack")
endif()
