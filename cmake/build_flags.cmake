# How every part of the build is compiled: the warning set, warnings as errors, the sanitizers,
# and the AUTO / ON / OFF switch of the optional parts.

option(ZELVORA_WERROR "Treat warnings as errors" OFF)
set(ZELVORA_SANITIZE "" CACHE STRING
    "Sanitizer for every target of the project: empty, address (with undefined behaviour) or thread")
set_property(CACHE ZELVORA_SANITIZE PROPERTY STRINGS "" address thread)

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow=local)
if(ZELVORA_WERROR)
  add_compile_options(-Werror)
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
elseif(NOT ZELVORA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZELVORA_SANITIZE is \"${ZELVORA_SANITIZE}\"; it takes address, thread or nothing")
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
# configure error when it is not found) or OFF. Sets ZEL_<NAME>_WANTED and ZEL_<NAME>_REQUIRED.
function(zel_part_option name description)
  set(ZELVORA_${name} AUTO CACHE STRING "${description}: AUTO, ON or OFF")
  set_property(CACHE ZELVORA_${name} PROPERTY STRINGS AUTO ON OFF)
  string(TOUPPER "${ZELVORA_${name}}" value)
  if(NOT value MATCHES "^(AUTO|ON|OFF)$")
    message(FATAL_ERROR "ZELVORA_${name} is \"${ZELVORA_${name}}\"; it takes AUTO, ON or OFF")
  endif()
  if(value STREQUAL "OFF")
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
