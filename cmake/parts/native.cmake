# A cross build's reference: the same sources built for this machine (the zelvora program only,
# in <build>/native), so the determinism test can play one script natively and emulated and
# compare what they logged. Built with the cross build's type and SIMD setting; the asset pack is
# the cross build's own, which the generator makes here, natively, once.
if(NOT CMAKE_CROSSCOMPILING OR NOT ZELVORA_TESTS OR NOT TARGET zelvora)
  return()
endif()

include(ExternalProject)
set(ZEL_NATIVE_DIR ${PROJECT_BINARY_DIR}/native)
# Left to itself a build runs as many jobs as the machine has cores, on top of the cross build's
# own: CMAKE_BUILD_PARALLEL_LEVEL (from the environment) caps it, as it does `cmake --build`.
ExternalProject_Add(zelvora_native
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${ZEL_NATIVE_DIR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DZELVORA_TESTS=OFF -DZELVORA_BENCH=OFF
             -DZELVORA_ASSET_PACK=OFF -DZELVORA_RENDERER=ON -DZELVORA_WINDOW=OFF -DZELVORA_JNI=OFF
             -DZELVORA_SIMD=${ZELVORA_SIMD} -DZELVORA_WERROR=${ZELVORA_WERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${ZEL_NATIVE_DIR} --target zelvora
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${ZEL_NATIVE_DIR}/zelvora)

add_test(NAME cross_same_log_natively_and_emulated
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/cross/determinism_test.sh
                 ${ZEL_NATIVE_DIR}/zelvora ${ZEL_ZELVORA_RUN} ${ZELVORA_PACK_DIR} ${PROJECT_SOURCE_DIR})
# Exit 77: no asset pack in this build, so there is nothing to draw the pictures from.
set_tests_properties(cross_same_log_natively_and_emulated PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
