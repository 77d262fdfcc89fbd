# The stand-in asset pack: tools/gen_assets.py draws, synthesises and encodes every file the
# manifest lists into ${CMAKE_BINARY_DIR}/assets/pack, and tools/check_pack checks a pack against
# the manifest. Nothing generated is committed.

option(ZELVORA_ASSET_PACK "Generate the stand-in asset pack (needs python3-cairo, sox, lame, espeak-ng, ffmpeg, free fonts)" ON)
option(ZELVORA_ASSET_LABELS "Write each stand-in picture's file name into it (for artists matching files to screens)" OFF)

set(ZELVORA_MANIFEST_DIR ${PROJECT_SOURCE_DIR}/assets/manifest)
set(ZELVORA_PACK_DIR ${CMAKE_BINARY_DIR}/assets/pack)

# The checker needs only the engine, so it is built whether or not the pack is generated.
zel_add_executable(check_pack ${PROJECT_SOURCE_DIR}/tools/check_pack.cpp)
target_link_libraries(check_pack PRIVATE zel_engine)

if(NOT ZELVORA_ASSET_PACK)
  message(STATUS "Asset pack: off (ZELVORA_ASSET_PACK=OFF); the game and its tests run on the manifest's sizes")
  return()
endif()

# Debian's python carries python3-cairo; a python of its own on the PATH (pyenv, a venv) usually
# does not, so the system one is tried first.
set(_zel_asset_python "")
foreach(_candidate /usr/bin/python3 python3)
  find_program(_zel_py_path NAMES ${_candidate} NO_CACHE)
  if(_zel_py_path)
    execute_process(COMMAND ${_zel_py_path} -c "import cairo"
                    RESULT_VARIABLE _zel_py_rc OUTPUT_QUIET ERROR_QUIET)
    if(_zel_py_rc EQUAL 0)
      set(_zel_asset_python ${_zel_py_path})
      break()
    endif()
  endif()
  unset(_zel_py_path)
endforeach()

set(_zel_asset_missing "")
if(NOT _zel_asset_python)
  list(APPEND _zel_asset_missing "python3 with cairo (python3-cairo)")
endif()
foreach(_tool sox lame espeak-ng ffmpeg)
  find_program(_zel_tool_${_tool} ${_tool} NO_CACHE)
  if(NOT _zel_tool_${_tool})
    list(APPEND _zel_asset_missing ${_tool})
  endif()
endforeach()
if(NOT EXISTS /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
  list(APPEND _zel_asset_missing "fonts-dejavu-core")
endif()
if(_zel_asset_missing)
  list(JOIN _zel_asset_missing ", " _zel_missing_text)
  message(FATAL_ERROR
    "The asset pack needs tools that are missing: ${_zel_missing_text}.\n"
    "Install the packages in scripts/packages/assets.txt (bash scripts/deps.sh does, as root), "
    "or configure with -DZELVORA_ASSET_PACK=OFF to build and test without the pack.")
endif()

# The generator decides how the pack is sliced (one command per manifest file and group of kinds,
# big image sets split further); CMake turns each slice into a command. Editing a manifest file
# reconfigures, so a new file or a new kind of row gets its command.
file(GLOB _zel_manifest_files CONFIGURE_DEPENDS ${ZELVORA_MANIFEST_DIR}/*.tsv)
list(SORT _zel_manifest_files)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_zel_manifest_files})
file(GLOB _zel_gen_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/assetgen/*.py)
list(APPEND _zel_gen_sources ${PROJECT_SOURCE_DIR}/tools/gen_assets.py)
set(_zel_gen ${_zel_asset_python} ${PROJECT_SOURCE_DIR}/tools/gen_assets.py
    --manifest ${ZELVORA_MANIFEST_DIR} --out ${ZELVORA_PACK_DIR} --state ${CMAKE_BINARY_DIR}/assets/pack-state)
if(ZELVORA_ASSET_LABELS)
  list(APPEND _zel_gen --labels)
endif()

execute_process(COMMAND ${_zel_asset_python} ${PROJECT_SOURCE_DIR}/tools/gen_assets.py
                        --manifest ${ZELVORA_MANIFEST_DIR} --plan
                OUTPUT_VARIABLE _zel_plan ERROR_VARIABLE _zel_plan_err RESULT_VARIABLE _zel_plan_rc)
if(NOT _zel_plan_rc EQUAL 0)
  message(FATAL_ERROR "Asset pack: the manifest cannot be read:\n${_zel_plan_err}")
endif()
string(REPLACE "\n" ";" _zel_plan "${_zel_plan}")

set(_zel_stamps "")
foreach(_slice ${_zel_plan})
  if(_slice STREQUAL "")
    continue()
  endif()
  string(REPLACE " " ";" _parts "${_slice}")
  list(GET _parts 0 _area)
  list(GET _parts 1 _group)
  list(GET _parts 2 _index)
  list(GET _parts 3 _count)
  # A row belongs to the last manifest file (in name order) that lists it, so a slice depends on
  # its own file and on every file after it.
  set(_deps "")
  set(_seen OFF)
  foreach(_tsv ${_zel_manifest_files})
    get_filename_component(_stem ${_tsv} NAME_WE)
    if(_stem STREQUAL _area)
      set(_seen ON)
    endif()
    if(_seen)
      list(APPEND _deps ${_tsv})
    endif()
  endforeach()
  set(_stamp ${CMAKE_BINARY_DIR}/assets/stamps/${_area}.${_group}.${_index}-of-${_count}.stamp)
  add_custom_command(
    OUTPUT ${_stamp}
    COMMAND ${_zel_gen} --area ${_area} --group ${_group} --shard ${_index}/${_count} --stamp ${_stamp}
    DEPENDS ${_deps} ${_zel_gen_sources}
    COMMENT "Asset pack: ${_area} ${_group} ${_index}/${_count}"
    VERBATIM)
  list(APPEND _zel_stamps ${_stamp})
endforeach()

set(_zel_prune_stamp ${CMAKE_BINARY_DIR}/assets/stamps/prune.stamp)
add_custom_command(
  OUTPUT ${_zel_prune_stamp}
  COMMAND ${_zel_gen} --prune
  COMMAND ${CMAKE_COMMAND} -E touch ${_zel_prune_stamp}
  DEPENDS ${_zel_stamps}
  COMMENT "Asset pack: removing files the manifest no longer lists"
  VERBATIM)

add_custom_target(asset_pack ALL DEPENDS ${_zel_stamps} ${_zel_prune_stamp})
message(STATUS "Asset pack: ${ZELVORA_PACK_DIR} (python ${_zel_asset_python})")

if(ZELVORA_TESTS)
  add_test(NAME asset_pack_matches_manifest
           COMMAND check_pack --manifest ${ZELVORA_MANIFEST_DIR} ${ZELVORA_PACK_DIR})
  add_test(NAME assetgen_labels COMMAND ${_zel_asset_python} ${PROJECT_SOURCE_DIR}/tests/assetgen/labels_test.py)
endif()
