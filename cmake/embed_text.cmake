# cmake -DIN=file -DOUT=file.cpp -P embed_text.cmake: a text file as the C++ string
# `cli::kDemoScript`, kept byte for byte (a raw string literal cannot hold every text, so each
# byte is written as an escape).
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
# Sixty bytes a line, each line its own literal.
string(REGEX REPLACE "((\\\\x[0-9a-f][0-9a-f]){60})" "\\1\"\n    \"" escaped "${escaped}")
file(WRITE ${OUT}.tmp "// Generated from ${IN}; do not edit.\n#include \"desktop/cli.h\"\n\nnamespace cli {\nconst char* const kDemoScript =\n    \"${escaped}\";\n} // namespace cli\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
