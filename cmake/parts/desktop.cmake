# The desktop driver (the command line, scripts, the window) and the zelvora program on it. The
# driver draws with the software renderer, so it is built with the renderer only. The window
# (SDL2 for the window and input, SDL2_mixer for sound, FreeType for the words on the simulated
# host's overlays) is a part of its own: without it zelvora is the headless driver, which plays
# the built-in demo when asked for a window.
if(ANDROID)
  zel_part_option(WINDOW "The desktop window of zelvora (SDL2, SDL2_mixer, FreeType)" OFF)
else()
  zel_part_option(WINDOW "The desktop window of zelvora (SDL2, SDL2_mixer, FreeType)")
endif()

if(NOT ZEL_HAVE_RENDERER)
  if(ZEL_WINDOW_REQUIRED)
    message(FATAL_ERROR "ZELVORA_WINDOW=ON, but the window draws with the software renderer, which is off")
  endif()
  message(STATUS "Desktop driver and zelvora: off (they need the software renderer)")
  return()
endif()

set(ZEL_HAVE_WINDOW FALSE)
if(ZEL_WINDOW_WANTED)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(ZEL_WINDOW_DEPS QUIET IMPORTED_TARGET sdl2 SDL2_mixer freetype2)
  endif()
  if(ZEL_WINDOW_DEPS_FOUND)
    set(ZEL_HAVE_WINDOW TRUE)
  else()
    zel_part_missing(WINDOW "sdl2, SDL2_mixer and freetype2 were not all found through pkg-config "
                            "(Debian: libsdl2-dev libsdl2-mixer-dev libfreetype-dev); zelvora is headless only")
  endif()
endif()

# The demo a headless zelvora plays when nothing is asked of it, embedded as a string.
set(ZEL_DEMO_SCRIPT ${PROJECT_SOURCE_DIR}/desktop/demo.script)
set(ZEL_DEMO_SOURCE ${PROJECT_BINARY_DIR}/desktop/demo_script.cpp)
add_custom_command(OUTPUT ${ZEL_DEMO_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DIN=${ZEL_DEMO_SCRIPT} -DOUT=${ZEL_DEMO_SOURCE} -P ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
  DEPENDS ${ZEL_DEMO_SCRIPT} ${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake
  COMMENT "Embedding the demo script")

set(ZEL_DRIVER_SOURCES
  ${PROJECT_SOURCE_DIR}/desktop/cli.cpp
  ${PROJECT_SOURCE_DIR}/desktop/monkey.cpp
  ${PROJECT_SOURCE_DIR}/desktop/record.cpp
  ${PROJECT_SOURCE_DIR}/desktop/script.cpp
  ${PROJECT_SOURCE_DIR}/desktop/window/effect_channels.cpp
  ${PROJECT_SOURCE_DIR}/desktop/window/frame_scaler.cpp
  ${PROJECT_SOURCE_DIR}/desktop/window/frame_stats.cpp
  ${PROJECT_SOURCE_DIR}/desktop/window/host_view.cpp
  ${ZEL_DEMO_SOURCE})
if(ZEL_HAVE_WINDOW)
  list(APPEND ZEL_DRIVER_SOURCES
    ${PROJECT_SOURCE_DIR}/desktop/window/window.cpp
    ${PROJECT_SOURCE_DIR}/desktop/window/mixer_audio.cpp
    ${PROJECT_SOURCE_DIR}/desktop/window/text.cpp)
  if(ZEL_HAVE_VIDEO)
    list(APPEND ZEL_DRIVER_SOURCES ${PROJECT_SOURCE_DIR}/desktop/window/mixer_video_sound.cpp)
  endif()
else()
  list(APPEND ZEL_DRIVER_SOURCES ${PROJECT_SOURCE_DIR}/desktop/window/no_window.cpp)
endif()
zel_add_library(zelvora_driver STATIC ${ZEL_DRIVER_SOURCES})
# Scales every shown frame: optimised in every build, or a Debug window spends a frame's time on it.
set_source_files_properties(${PROJECT_SOURCE_DIR}/desktop/window/frame_scaler.cpp
                            PROPERTIES COMPILE_OPTIONS "$<$<CONFIG:Debug>:-O2>")
zel_layer_headers(zelvora_driver PUBLIC desktop)
target_link_libraries(zelvora_driver PUBLIC zelvora_harness zel_render)
if(ZEL_HAVE_VIDEO)
  target_link_libraries(zelvora_driver PUBLIC zel_video)
endif()
if(ZEL_HAVE_WINDOW)
  target_link_libraries(zelvora_driver PRIVATE PkgConfig::ZEL_WINDOW_DEPS)
  message(STATUS "Desktop window: SDL2 ${ZEL_WINDOW_DEPS_sdl2_VERSION}, SDL2_mixer ${ZEL_WINDOW_DEPS_SDL2_mixer_VERSION}")
endif()

zel_add_executable(zelvora ${PROJECT_SOURCE_DIR}/desktop/main.cpp)
target_link_libraries(zelvora PRIVATE zelvora_driver)
# What the test scripts run: zelvora, or in a cross build its wrapper (cmake/cross.cmake).
zel_runnable(ZEL_ZELVORA_RUN zelvora)

if(ZELVORA_TESTS)
  add_test(NAME desktop_window_smoke
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/desktop/window_smoke_test.sh ${ZEL_ZELVORA_RUN})
  # Exit 77: no virtual display or no window in this build; ctest shows it as skipped.
  set_tests_properties(desktop_window_smoke PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  # A person's clicks, timed by the wall clock, in a real window: under the thread sanitizer the
  # window runs too slowly for them. The recording and its replay are tested headless there too
  # (driver_record tests); dev, ci and asan run this one.
  if(NOT ZELVORA_SANITIZE STREQUAL "thread")
    add_test(NAME desktop_record_replay
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/desktop/record_window_test.sh ${ZEL_ZELVORA_RUN})
    set_tests_properties(desktop_record_replay PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
  endif()
  # A headless script test of the program: NAME runs tests/desktop/SCRIPT against zelvora; exit 77
  # is a skip (no pack, no renderer).
  function(zel_program_test name script)
    add_test(NAME ${name} COMMAND bash ${PROJECT_SOURCE_DIR}/tests/desktop/${script} ${ZEL_ZELVORA_RUN})
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  endfunction()
  zel_program_test(desktop_demo_headless demo_test.sh)
  zel_program_test(desktop_headless_shots shots_test.sh)
  zel_program_test(desktop_headless_interrupt interrupt_test.sh)
  zel_program_test(desktop_makeup_shots makeup_shots_test.sh)
  # Seeded random play across every screen: a crash, a sanitizer report or a screen that cannot be
  # left fails it, with the seed and the last inputs. A few seeds for a few game minutes each;
  # scripts/monkey.sh plays longer.
  foreach(seed 1 2 3 4)
    add_test(NAME desktop_monkey_${seed}
             COMMAND ${ZEL_ZELVORA_RUN} --headless --monkey ${seed} --minutes 4 --log /dev/null
                     --store ${CMAKE_BINARY_DIR}/monkey/store-${seed}.txt)
    set_tests_properties(desktop_monkey_${seed} PROPERTIES TIMEOUT 300)
  endforeach()
  zel_program_test(desktop_gift_shot gift_shot_test.sh)
  zel_program_test(desktop_spa_brush_shots spa_shots_test.sh)
  zel_program_test(desktop_crackers_shots crackers_shots_test.sh)
  zel_program_test(rangoli_shots rangoli_shots_test.sh)
  zel_program_test(desktop_pack_layout_shots pack_layout_shots_test.sh)
endif()
