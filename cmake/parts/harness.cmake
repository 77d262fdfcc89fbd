# The harness: a whole game run on the build machine (the session) and the simulated host, for
# the tests, the benchmarks and the desktop driver. Never part of libzelvora.
file(GLOB ZEL_HARNESS_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/harness/*.cpp)
zel_add_library(zelvora_harness STATIC ${ZEL_HARNESS_SOURCES})
zel_layer_headers(zelvora_harness PUBLIC harness)
target_link_libraries(zelvora_harness PUBLIC ${ZEL_GAME_WHOLE})
