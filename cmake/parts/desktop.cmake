# The desktop window of the zelvora program: SDL2 for the window and input, SDL2_mixer for sound,
# FreeType for the words on the simulated host's overlays. Without them zelvora stays the headless
# driver, which plays the built-in demo when asked for a window.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(ZEL_WINDOW_DEPS QUIET IMPORTED_TARGET sdl2 SDL2_mixer freetype2)
endif()

# The generated asset pack sits in the build folder; the program looks there when given no pack.
target_compile_definitions(zelvora PRIVATE ZELVORA_PACK_DIR="${CMAKE_BINARY_DIR}/assets/pack")

if(ZEL_WINDOW_DEPS_FOUND)
  file(GLOB ZEL_WINDOW_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/desktop/window/*.cpp)
  target_sources(zelvora PRIVATE ${ZEL_WINDOW_SOURCES})
  target_compile_definitions(zelvora PRIVATE ZELVORA_HAS_WINDOW)
  target_link_libraries(zelvora PRIVATE PkgConfig::ZEL_WINDOW_DEPS)
  message(STATUS "Desktop window: SDL2 ${ZEL_WINDOW_DEPS_sdl2_VERSION}, SDL2_mixer ${ZEL_WINDOW_DEPS_SDL2_mixer_VERSION}")
else()
  message(STATUS "Desktop window: off, zelvora is headless only "
                 "(needs sdl2, SDL2_mixer and freetype2 through pkg-config; Debian: libsdl2-dev libsdl2-mixer-dev libfreetype-dev)")
endif()

# The renderer's part may be read after this one, so whether it exists is asked at the end.
function(zel_desktop_link_renderer)
  if(TARGET zel_render)
    target_link_libraries(zelvora PRIVATE zel_render)
    target_compile_definitions(zelvora PRIVATE ZELVORA_HAS_RENDER)
  else()
    message(STATUS "Desktop: no software renderer (zel_render); `shot` lines and the window draw no pictures")
  endif()
endfunction()
cmake_language(DEFER CALL zel_desktop_link_renderer)

if(ZELVORA_TESTS)
  add_test(NAME desktop_window_smoke
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/desktop/window_smoke_test.sh $<TARGET_FILE:zelvora>)
  # Exit 77: no virtual display or no window in this build; ctest shows it as skipped.
  set_tests_properties(desktop_window_smoke PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  add_test(NAME desktop_demo_headless
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/desktop/demo_test.sh $<TARGET_FILE:zelvora>)
  add_test(NAME desktop_headless_shots
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/desktop/shots_test.sh $<TARGET_FILE:zelvora>)
  set_tests_properties(desktop_demo_headless desktop_headless_shots PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  add_test(NAME rangoli_shots
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/desktop/rangoli_shots_test.sh $<TARGET_FILE:zelvora>)
  set_tests_properties(rangoli_shots PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
