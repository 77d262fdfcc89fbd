# The game: launch and game state, the screen skeleton, effects, the host bridge, menus, story
# activities and mini-games, on the engine only. Its headers are reached as "app/…", "menus/…",
# "activities/…" and "minigames/…" through an include folder of its own.
file(GLOB_RECURSE ZEL_GAME_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/app/*.cpp ${PROJECT_SOURCE_DIR}/menus/*.cpp
  ${PROJECT_SOURCE_DIR}/activities/*.cpp ${PROJECT_SOURCE_DIR}/minigames/*.cpp)
zel_add_library(zelvora_game STATIC ${ZEL_GAME_SOURCES})
zel_layer_headers(zelvora_game PUBLIC app menus activities minigames)
target_link_libraries(zelvora_game PUBLIC zel_engine)
# libzelvora swallows it whole.
set_target_properties(zel_engine zelvora_game PROPERTIES POSITION_INDEPENDENT_CODE ON)

set(ZELVORA_PACK_DIR ${PROJECT_BINARY_DIR}/assets/pack)
configure_file(${PROJECT_SOURCE_DIR}/cmake/build_settings.h.in
               ${PROJECT_BINARY_DIR}/layers/generated/zelvora/build_settings.h @ONLY)
target_include_directories(zelvora_game PUBLIC ${PROJECT_BINARY_DIR}/layers/generated)

# Screens register themselves by name when the program starts and nothing else refers to them, so
# whoever links the game takes every object of it.
set(ZEL_GAME_WHOLE "$<LINK_LIBRARY:WHOLE_ARCHIVE,zelvora_game>")
