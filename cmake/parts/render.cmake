# The software renderer: draws the node tree on pixman images, reads PNGs with libpng, text with
# FreeType shaped by HarfBuzz, embedded particle images with zlib. The engine core stays free of these; the programs
# that draw link zel_render. The desktop driver needs it; libzelvora does not.
# A device build has no use for it (libzelvora draws through its host), and a cross build would
# find the build machine's libraries: off there unless asked for.
if(ANDROID)
  zel_part_option(RENDERER "The software renderer (pixman, libpng, FreeType, HarfBuzz, zlib)" OFF)
else()
  zel_part_option(RENDERER "The software renderer (pixman, libpng, FreeType, HarfBuzz, zlib)")
endif()
set(ZEL_HAVE_RENDERER FALSE)
if(ZEL_RENDERER_WANTED)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(ZEL_RENDER_DEPS QUIET IMPORTED_TARGET pixman-1 libpng freetype2 harfbuzz zlib)
  endif()
  if(ZEL_RENDER_DEPS_FOUND)
    set(ZEL_HAVE_RENDERER TRUE)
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
endif()
