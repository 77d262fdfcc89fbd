# How every part of the build is compiled: the warning set, warnings as errors, the sanitizers,
# and the AUTO / ON / OFF switch of the optional parts.

option(ZELVORA_WERROR "Treat warnings as errors" OFF)
set(ZELVORA_SANITIZE "" CACHE STRING
    "Sanitizer for every target of the project: empty, address (with undefined behaviour), thread, or fuzz (clang: coverage for libFuzzer plus address and undefined behaviour)")
set_property(CACHE ZELVORA_SANITIZE PROPERTY STRINGS "" address thread fuzz)

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-Wall -Wextra -Wpedantic -Wshadow)
else()
  add_compile_options(-Wall -Wextra -Wpedantic -Wshadow=local)
endif()
# A multiply and an add fused into one instruction round once instead of twice. The compiler
# fuses them wherever the target has such an instruction (arm64 always does, x86-64 only with
# -mfma), so without this the same game would compute other positions on a phone than on the
# build machine, and an event log would no longer replay across them.
add_compile_options(-ffp-contract=off)
if(ZELVORA_WERROR)
  add_compile_options(-Werror)
endif()

# The hand-written vector paths (SSE2 on x86-64, NEON on arm64). OFF compiles the portable code
# alone — a second configuration that the pixel tests hold the vector paths to. Code chooses its
# path with `#if defined(__ARM_NEON) && !defined(ZELVORA_NO_SIMD)` (and likewise for __SSE2__).
option(ZELVORA_SIMD "Compile the SSE2 / NEON code paths (OFF: the portable code only, ZELVORA_NO_SIMD)" ON)
if(NOT ZELVORA_SIMD)
  add_compile_definitions(ZELVORA_NO_SIMD)
endif()

# The sanitizer goes on each target's compile and link lines, so shared libraries (which the
# executable link flags never reach) carry its runtime as well.
add_library(zel_sanitize INTERFACE)
if(ZELVORA_SANITIZE STREQUAL "address")
  # float-cast-overflow is not part of "undefined": numbers read from files are converted to ints
  # and floats, and an out-of-range conversion is undefined behaviour the suite must catch.
  target_compile_options(zel_sanitize INTERFACE -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(zel_sanitize INTERFACE -fsanitize=address,undefined,float-cast-overflow)
elseif(ZELVORA_SANITIZE STREQUAL "thread")
  # Unoptimised code runs too slowly under the thread sanitizer for the suites' timeouts.
  target_compile_options(zel_sanitize INTERFACE -fsanitize=thread -O1)
  target_link_options(zel_sanitize INTERFACE -fsanitize=thread)
elseif(ZELVORA_SANITIZE STREQUAL "fuzz")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZELVORA_SANITIZE=fuzz needs clang (libFuzzer); the fuzz preset sets it")
  endif()
  # Clang has the float-to-int check gcc's undefined-behaviour sanitizer lacks.
  target_compile_options(zel_sanitize INTERFACE -fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow
                         -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(zel_sanitize INTERFACE -fsanitize=address,undefined,float-cast-overflow)
elseif(NOT ZELVORA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZELVORA_SANITIZE is \"${ZELVORA_SANITIZE}\"; it takes address, thread, fuzz or nothing")
endif()

# Every target of the project is made through these, so none misses the sanitizer.
function(zel_add_library name)
  add_library(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE zel_sanitize)
endfunction()
function(zel_add_executable name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE zel_sanitize)
endfunction()

# An optional part: ZELVORA_<NAME> is AUTO (built when what it needs is found), ON (needed: a
# configure error when it is not found) or OFF; the third argument, if any, is the default in
# place of AUTO. Sets ZEL_<NAME>_WANTED and ZEL_<NAME>_REQUIRED.
function(zel_part_option name description)
  set(default AUTO)
  if(ARGC GREATER 2)
    set(default ${ARGV2})
  endif()
  set(ZELVORA_${name} ${default} CACHE STRING "${description}: AUTO, ON or OFF")
  set_property(CACHE ZELVORA_${name} PROPERTY STRINGS AUTO ON OFF)
  string(TOUPPER "${ZELVORA_${name}}" value)
  if(NOT value MATCHES "^(AUTO|ON|OFF)$")
    message(FATAL_ERROR "ZELVORA_${name} is \"${ZELVORA_${name}}\"; it takes AUTO, ON or OFF")
  endif()
  if(value STREQUAL "OFF")
    message(STATUS "${name}: off (ZELVORA_${name}=OFF)")
    set(ZEL_${name}_WANTED FALSE PARENT_SCOPE)
  else()
    set(ZEL_${name}_WANTED TRUE PARENT_SCOPE)
  endif()
  if(value STREQUAL "ON")
    set(ZEL_${name}_REQUIRED TRUE PARENT_SCOPE)
  else()
    set(ZEL_${name}_REQUIRED FALSE PARENT_SCOPE)
  endif()
endfunction()

# A part that cannot be built: an error when it was asked for (ON), a note otherwise.
function(zel_part_missing name why)
  if(ZEL_${name}_REQUIRED)
    message(FATAL_ERROR "ZELVORA_${name}=ON, but ${why}")
  endif()
  message(STATUS "${name}: off (${why})")
endfunction()

# A layer's headers are reached through a folder of its own in the build tree that links only the
# source folders the layer owns: a file that includes a layer above its own does not compile,
# since that path does not resolve.
function(zel_layer_headers target scope)
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  foreach(folder ${ARGN})
    if(NOT EXISTS ${root}/${folder})
      get_filename_component(parent ${root}/${folder} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
