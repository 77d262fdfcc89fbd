# `cmake --graphviz=layers.dot build/<preset>` draws the targets and their layers; the sanitizer
# switch and the whole-archive markers every target carries are left out of the picture.
set(GRAPHVIZ_IGNORE_TARGETS "zel_sanitize" "LINK_LIBRARY")
set(GRAPHVIZ_EXTERNAL_LIBS OFF)
