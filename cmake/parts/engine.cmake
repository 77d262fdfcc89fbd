# The engine: scene graph, actions, input, audio, store, assets, the skeleton loader; standard
# library only.
file(GLOB_RECURSE ZEL_ENGINE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/engine/src/*.cpp)
zel_add_library(zel_engine STATIC ${ZEL_ENGINE_SOURCES})
target_include_directories(zel_engine PUBLIC ${PROJECT_SOURCE_DIR}/engine/include PRIVATE ${PROJECT_SOURCE_DIR}/engine/src)
target_link_libraries(zel_engine PUBLIC Threads::Threads)
