/* Emscripten has no MMX header; pixman's configure includes one when it checks for SSE2, which
 * Emscripten translates to WebAssembly's vector instructions. Nothing of MMX is used. */
#pragma once
#include <xmmintrin.h>
