# The software renderer: draws the node tree on pixman images, reads PNGs with libpng, text with
# FreeType shaped by HarfBuzz, embedded particle images with zlib. The engine core stays free of these; the programs
# that draw link zel_render: the desktop driver, and libzelvora, which paints the host's frames.
zel_part_option(RENDERER "The software renderer (pixman, libpng, FreeType, HarfBuzz, zlib)")
set(ZEL_HAVE_RENDERER FALSE)
if(ZEL_RENDERER_WANTED)
  if(ANDROID)
    # A cross build must not find the build machine's libraries: pkg-config looks only in the
    # prefix the five libraries were built into for this ABI (docs/android-build.md).
    set(ZELVORA_ANDROID_DEPS "" CACHE PATH "Prefix of pixman, libpng, FreeType, HarfBuzz and zlib built for this ABI")
    if(ZELVORA_ANDROID_DEPS)
      set(ENV{PKG_CONFIG_LIBDIR} "${ZELVORA_ANDROID_DEPS}/lib/pkgconfig:${ZELVORA_ANDROID_DEPS}/share/pkgconfig")
      set(ENV{PKG_CONFIG_PATH} "")
      list(APPEND CMAKE_FIND_ROOT_PATH "${ZELVORA_ANDROID_DEPS}")
    else()
      set(ZEL_RENDER_NO_PREFIX TRUE)
    endif()
  endif()
  if(NOT ZEL_RENDER_NO_PREFIX)
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
      pkg_check_modules(ZEL_RENDER_DEPS QUIET IMPORTED_TARGET pixman-1 libpng freetype2 harfbuzz zlib)
    endif()
  endif()
  if(ZEL_RENDER_DEPS_FOUND)
    set(ZEL_HAVE_RENDERER TRUE)
  elseif(ZEL_RENDER_NO_PREFIX)
    zel_part_missing(RENDERER "an Android build needs ZELVORA_ANDROID_DEPS, the prefix of the renderer's libraries built for the ABI (docs/android-build.md)")
  else()
    zel_part_missing(RENDERER "pixman-1, libpng, freetype2, harfbuzz and zlib were not all found through pkg-config (Debian: scripts/packages/render.txt)")
  endif()
endif()

if(ZEL_HAVE_RENDERER)
  file(GLOB ZEL_RENDER_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/engine/render/src/*.cpp)
  zel_add_library(zel_render STATIC ${ZEL_RENDER_SOURCES})
  target_include_directories(zel_render
    PUBLIC ${PROJECT_SOURCE_DIR}/engine/render/include
    PRIVATE ${PROJECT_SOURCE_DIR}/engine/render/src)
  target_link_libraries(zel_render PUBLIC zel_engine PRIVATE PkgConfig::ZEL_RENDER_DEPS)
  # The pixel loops run for every pixel of every frame: unoptimised, as a Debug build leaves them,
  # a 1080 x 1920 frame of the level map took 13 ms to draw and the window fell below 60 frames a
  # second. They are optimised in every build; the rest stays as the build type says.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/engine/render/src/blend_row.cpp
                              ${PROJECT_SOURCE_DIR}/engine/render/src/canvas.cpp
                              ${PROJECT_SOURCE_DIR}/engine/render/src/sample_row.cpp
                              PROPERTIES COMPILE_OPTIONS "$<$<CONFIG:Debug>:-O2>")
endif()
