# The build's name (commit, dirty or not) for the seed record that opens every event log. Asked of
# git at every build, since a commit or an edit changes it without touching any build file.
set(ZEL_BUILD_ID_DIR ${CMAKE_BINARY_DIR}/generated)
add_custom_target(zelvora_build_id
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUT=${ZEL_BUILD_ID_DIR}/zelvora_build_id.h
          -P ${PROJECT_SOURCE_DIR}/cmake/write_build_id.cmake
  BYPRODUCTS ${ZEL_BUILD_ID_DIR}/zelvora_build_id.h
  VERBATIM)
add_dependencies(zelvora_game zelvora_build_id)
target_include_directories(zelvora_game PRIVATE ${ZEL_BUILD_ID_DIR})
