# The GoogleTest suites: the engine's, the renderer's, the game's through the harness, and the
# desktop driver's against the very library the zelvora program is linked from.
if(NOT ZELVORA_TESTS)
  return()
endif()

file(GLOB ZEL_ENGINE_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/engine/*.cpp)
zel_add_executable(engine_tests ${ZEL_ENGINE_TESTS})
target_link_libraries(engine_tests PRIVATE zel_engine GTest::gtest GTest::gtest_main)
gtest_discover_tests(engine_tests DISCOVERY_TIMEOUT 60)

if(TARGET zel_render)
  file(GLOB ZEL_RENDER_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/render/*.cpp)
  zel_add_executable(render_tests ${ZEL_RENDER_TESTS})
  target_link_libraries(render_tests PRIVATE zel_render PkgConfig::ZEL_RENDER_DEPS GTest::gtest GTest::gtest_main)
  # Labelled, so a configuration that changes only how the renderer is compiled can run these alone.
  gtest_discover_tests(render_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS render)
  # The fast-path tests hold row kernels to their one-pixel reference.
  target_include_directories(render_tests PRIVATE ${PROJECT_SOURCE_DIR}/engine/render/src)
endif()

# tests/game: the driver's suites are the files named driver_* and desktop_*; every other file
# plays the game through the harness.
file(GLOB ZEL_GAME_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/game/*.cpp)
set(ZEL_DRIVER_TESTS ${ZEL_GAME_TESTS})
list(FILTER ZEL_GAME_TESTS EXCLUDE REGEX "/tests/game/(driver|desktop)_[^/]*\\.cpp$")
list(FILTER ZEL_DRIVER_TESTS INCLUDE REGEX "/tests/game/(driver|desktop)_[^/]*\\.cpp$")

zel_add_executable(game_tests ${ZEL_GAME_TESTS})
target_include_directories(game_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/game)
target_link_libraries(game_tests PRIVATE zelvora_harness GTest::gtest GTest::gtest_main)
# Test programs run on the build machine and may read fixtures from the sources.
target_compile_definitions(game_tests PRIVATE ZELVORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(game_tests DISCOVERY_TIMEOUT 60)

if(TARGET zelvora_driver)
  zel_add_executable(driver_tests ${ZEL_DRIVER_TESTS})
  target_include_directories(driver_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/game)
  target_link_libraries(driver_tests PRIVATE zelvora_driver GTest::gtest GTest::gtest_main)
  target_compile_definitions(driver_tests PRIVATE ZELVORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(driver_tests DISCOVERY_TIMEOUT 60)
endif()

# The layers' wall: the game's include paths reach no layer above it.
add_test(NAME layers_game_reaches_no_layer_above
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/layers/layer_wall_test.sh ${CMAKE_CXX_COMPILER}
                 "$<TARGET_PROPERTY:zelvora_game,INCLUDE_DIRECTORIES>;$<TARGET_PROPERTY:zel_engine,INTERFACE_INCLUDE_DIRECTORIES>")
