# Fuzz targets (libFuzzer, clang) for what the game reads from files it does not control: particle
# lists, skeletons and atlases, PNG images, the saved-progress store and driver scripts. Built by
# the fuzz preset; scripts/test.sh fuzz runs each for a while from seeds taken from the pack.
if(NOT ZELVORA_SANITIZE STREQUAL "fuzz")
  return()
endif()

set(ZEL_FUZZ_TARGETS "")
function(zel_fuzz_target name)
  zel_add_executable(${name}_fuzz ${PROJECT_SOURCE_DIR}/fuzz/${name}_fuzz.cpp)
  target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name}_fuzz PRIVATE ${ARGN})
  set(ZEL_FUZZ_TARGETS ${ZEL_FUZZ_TARGETS} ${name}_fuzz PARENT_SCOPE)
endfunction()

zel_fuzz_target(particles zel_engine)
zel_fuzz_target(skeleton zel_engine)
zel_fuzz_target(store zel_engine)
if(TARGET zel_render)
  zel_fuzz_target(png zel_render)
endif()
if(TARGET zelvora_driver)
  zel_fuzz_target(script zelvora_driver)
endif()
add_custom_target(fuzz_targets DEPENDS ${ZEL_FUZZ_TARGETS})
