# The Android host boundary: libzelvora (the game as a shared library, with the JNI backend of the
# host bridge and the native entry points), and, on the desktop, a Java test host and the ctest
# entries in which a real JVM loads the library and plays the game through it.
zel_part_option(JNI "libzelvora, the game as a JNI library (on the desktop: a JDK for its tests)")
if(NOT ZEL_JNI_WANTED)
  return()
endif()

if(NOT ANDROID)
  find_package(Java QUIET COMPONENTS Development Runtime)
  # FindJNI knows only a few JDK folders by name; the JDK whose javac and java run the tests is
  # the one whose headers the library must be built against.
  if(Java_FOUND AND NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
    file(REAL_PATH "${Java_JAVAC_EXECUTABLE}" ZEL_JNI_JAVAC)
    get_filename_component(JAVA_HOME "${ZEL_JNI_JAVAC}" DIRECTORY)
    get_filename_component(JAVA_HOME "${JAVA_HOME}" DIRECTORY)
  endif()
  # Only the headers are needed: the library is loaded by a VM, never linked against one.
  find_package(JNI QUIET COMPONENTS JVM)
  if(NOT JNI_FOUND OR NOT Java_FOUND)
    zel_part_missing(JNI "no JDK was found (jni.h, javac, java; Debian: openjdk-17-jdk-headless)")
    return()
  endif()
endif()

# --- libzelvora ---------------------------------------------------------------------------------

# The game and the JNI sources, nothing else: no harness, no simulated host, no build-machine path.
file(GLOB ZEL_JNI_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/jni/*.cpp)
zel_add_library(zelvora_jni SHARED ${ZEL_JNI_SOURCES})
set_target_properties(zelvora_jni PROPERTIES
  OUTPUT_NAME zelvora
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/jni)
target_link_libraries(zelvora_jni PRIVATE ${ZEL_GAME_WHOLE})
zel_layer_headers(zelvora_jni PRIVATE jni)
target_include_directories(zelvora_jni PRIVATE ${JNI_INCLUDE_DIRS})
# The host's frames are painted by the software renderer wherever it is built (on Android: with the
# renderer's libraries built for the ABI, docs/android-build.md); without it drawFrame paints nothing.
if(TARGET zel_render)
  set_target_properties(zel_render PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(zelvora_jni PRIVATE zel_render PkgConfig::ZEL_RENDER_DEPS)
  target_compile_definitions(zelvora_jni PRIVATE ZELVORA_JNI_RENDERER=1)
  message(STATUS "JNI: libzelvora paints its frames with the software renderer")
else()
  message(STATUS "JNI: libzelvora is built without the renderer: drawFrame paints nothing")
endif()
# A symbol left undefined would only show when the host loads the library; say so at link time.
target_link_options(zelvora_jni PRIVATE -Wl,--no-undefined)
# The exit handler stays ahead of the game's statics made after the launch (jni/game_runner.cpp).
target_link_options(zelvora_jni PRIVATE -Wl,--wrap=__cxa_atexit)

if(ANDROID)
  target_link_libraries(zelvora_jni PRIVATE android log)
  # Only JNI_OnLoad is looked up by the VM; everything else stays inside, so the game's symbols
  # cannot clash with another native library of the application.
  file(WRITE ${PROJECT_BINARY_DIR}/jni/zelvora.map "{ global: JNI_OnLoad; local: *; };\n")
  target_link_options(zelvora_jni PRIVATE -Wl,--version-script=${PROJECT_BINARY_DIR}/jni/zelvora.map)
  return()
endif()

# --- The benchmark of drawFrame ------------------------------------------------------------------

# It drives the library through its C++ entry points, so it links libzelvora alone: the harness
# would bring a second copy of the game.
if(ZELVORA_BENCH AND TARGET zel_render AND NOT ANDROID)
  zel_add_executable(jni_bench ${PROJECT_SOURCE_DIR}/bench/jni_bench.cpp)
  target_link_libraries(jni_bench PRIVATE zelvora_jni benchmark::benchmark PkgConfig::ZEL_RENDER_DEPS)
  target_include_directories(jni_bench PRIVATE
    $<TARGET_PROPERTY:zelvora_game,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:zel_engine,INTERFACE_INCLUDE_DIRECTORIES>)
  zel_layer_headers(jni_bench PRIVATE jni)
  target_compile_definitions(jni_bench PRIVATE ZELVORA_PACK_DIR="${PROJECT_BINARY_DIR}/assets/pack")
endif()

# --- The Java test host -------------------------------------------------------------------------

if(NOT ZELVORA_TESTS)
  return()
endif()

# A cross build links the library for the other machine, which this machine's JVM cannot load:
# the JVM tests are left out, and only the library's contents are checked (with the cross nm).
if(CMAKE_CROSSCOMPILING)
  message(STATUS "JNI tests: skipped in a cross build (this machine's JVM cannot load an ${CMAKE_SYSTEM_PROCESSOR} library); "
                 "libzelvora is built and its contents checked")
  add_test(NAME jni_library_holds_only_the_game
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/jni/library_contents_test.sh $<TARGET_FILE:zelvora_jni> ${PROJECT_SOURCE_DIR})
  set_tests_properties(jni_library_holds_only_the_game PROPERTIES ENVIRONMENT "NM=${CMAKE_NM}")
  return()
endif()

# "a/b/C" -> package "a.b", class "C", binary name "a.b.C". The test host is written in packages,
# so a class path needs at least one.
function(zel_jni_split_class prefix classPath)
  if(NOT classPath MATCHES "^([A-Za-z_][A-Za-z0-9_]*/)+[A-Za-z_][A-Za-z0-9_]*$")
    message(STATUS "JNI tests skipped: class path \"${classPath}\" has no package or is not a plain class")
    set(ZEL_JNI_CLASSES_OK FALSE PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "/[^/]+$" "" pkg "${classPath}")
  string(REGEX REPLACE "^.*/" "" name "${classPath}")
  string(REPLACE "/" "." pkg "${pkg}")
  set(${prefix}_PACKAGE "${pkg}" PARENT_SCOPE)
  set(${prefix}_NAME "${name}" PARENT_SCOPE)
  set(${prefix}_CLASS "${pkg}.${name}" PARENT_SCOPE)
endfunction()

set(ZEL_JNI_CLASSES_OK TRUE)
zel_jni_split_class(ZEL_GAME "${ZELVORA_GAME_CLASS}")
zel_jni_split_class(ZEL_ACTIVITY "${ZELVORA_ACTIVITY_CLASS}")
zel_jni_split_class(ZEL_ADS "${ZELVORA_ADS_CLASS}")
zel_jni_split_class(ZEL_REWARD "${ZELVORA_REWARD_CLASS}")
if(NOT ZEL_JNI_CLASSES_OK)
  return()
endif()

set(ZEL_JNI_JAVA ${PROJECT_BINARY_DIR}/jni/java)
set(ZEL_JNI_HOST_SOURCES
  ${ZEL_JNI_JAVA}/src/host/${ZEL_GAME_NAME}.java
  ${ZEL_JNI_JAVA}/src/host/${ZEL_ACTIVITY_NAME}.java
  ${ZEL_JNI_JAVA}/src/host/${ZEL_REWARD_NAME}.java
  ${ZEL_JNI_JAVA}/src/host/Host.java)
configure_file(${PROJECT_SOURCE_DIR}/jni/java/ZelvoraGame.java.in ${ZEL_JNI_JAVA}/src/host/${ZEL_GAME_NAME}.java @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/jni/testhost/AppActivity.java.in ${ZEL_JNI_JAVA}/src/host/${ZEL_ACTIVITY_NAME}.java @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/jni/testhost/QuorvaneReward.java.in ${ZEL_JNI_JAVA}/src/host/${ZEL_REWARD_NAME}.java @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/jni/testhost/Host.java.in ${ZEL_JNI_JAVA}/src/host/Host.java @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/jni/testhost/ads/Quorvane.java.in ${ZEL_JNI_JAVA}/src/ads/${ZEL_ADS_NAME}.java @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/jni/testhost/ads-bare/Quorvane.java.in ${ZEL_JNI_JAVA}/src/ads-bare/${ZEL_ADS_NAME}.java @ONLY)
list(APPEND ZEL_JNI_HOST_SOURCES ${PROJECT_SOURCE_DIR}/jni/testhost/HostLog.java)
file(GLOB ZEL_JNI_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/jni/*.java)

# Class folders, combined per test: host + ads is a complete host, host + ads-bare one whose
# advertising class lacks the table's methods, host alone one without an advertising class.
set(ZEL_JNI_CP_HOST ${ZEL_JNI_JAVA}/classes/host)
set(ZEL_JNI_CP_ADS ${ZEL_JNI_JAVA}/classes/ads)
set(ZEL_JNI_CP_BARE ${ZEL_JNI_JAVA}/classes/ads-bare)
set(ZEL_JNI_CP_TESTS ${ZEL_JNI_JAVA}/classes/tests)
set(ZEL_JAVAC ${Java_JAVAC_EXECUTABLE} -encoding UTF-8 -Xlint:all -Werror --release 17)

add_custom_command(OUTPUT ${ZEL_JNI_JAVA}/host.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZEL_JNI_CP_HOST}
  COMMAND ${ZEL_JAVAC} -d ${ZEL_JNI_CP_HOST} ${ZEL_JNI_HOST_SOURCES}
  COMMAND ${CMAKE_COMMAND} -E touch ${ZEL_JNI_JAVA}/host.stamp
  DEPENDS ${ZEL_JNI_HOST_SOURCES}
  COMMENT "Compiling the Java test host")
foreach(variant ads ads-bare)
  add_custom_command(OUTPUT ${ZEL_JNI_JAVA}/${variant}.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZEL_JNI_JAVA}/classes/${variant}
    COMMAND ${ZEL_JAVAC} -cp ${ZEL_JNI_CP_HOST} -d ${ZEL_JNI_JAVA}/classes/${variant}
            ${ZEL_JNI_JAVA}/src/${variant}/${ZEL_ADS_NAME}.java
    COMMAND ${CMAKE_COMMAND} -E touch ${ZEL_JNI_JAVA}/${variant}.stamp
    DEPENDS ${ZEL_JNI_JAVA}/src/${variant}/${ZEL_ADS_NAME}.java ${ZEL_JNI_JAVA}/host.stamp
    COMMENT "Compiling the test host's advertising class (${variant})")
endforeach()
add_custom_command(OUTPUT ${ZEL_JNI_JAVA}/tests.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZEL_JNI_CP_TESTS}
  COMMAND ${ZEL_JAVAC} -cp ${ZEL_JNI_CP_HOST} -d ${ZEL_JNI_CP_TESTS} ${ZEL_JNI_TEST_SOURCES}
  COMMAND ${CMAKE_COMMAND} -E touch ${ZEL_JNI_JAVA}/tests.stamp
  DEPENDS ${ZEL_JNI_TEST_SOURCES} ${ZEL_JNI_JAVA}/host.stamp
  COMMENT "Compiling the JNI test programs")
add_custom_target(zelvora_jni_java ALL DEPENDS
  ${ZEL_JNI_JAVA}/host.stamp ${ZEL_JNI_JAVA}/ads.stamp ${ZEL_JNI_JAVA}/ads-bare.stamp ${ZEL_JNI_JAVA}/tests.stamp)

# Test-only natives that read the game's state from Java. They must share the game library's
# globals, not carry a copy of the game: so they link to libzelvora alone and borrow only the
# include paths of the game and the engine.
zel_add_library(zelvora_probe SHARED ${PROJECT_SOURCE_DIR}/tests/jni/probe.cpp)
set_target_properties(zelvora_probe PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/jni)
target_link_libraries(zelvora_probe PRIVATE zelvora_jni)
target_include_directories(zelvora_probe PRIVATE
  $<TARGET_PROPERTY:zelvora_game,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:zel_engine,INTERFACE_INCLUDE_DIRECTORIES> ${JNI_INCLUDE_DIRS})
zel_layer_headers(zelvora_probe PRIVATE jni)
target_link_options(zelvora_probe PRIVATE -Wl,--no-undefined)
add_dependencies(zelvora_jni_java zelvora_probe)

# --- ctest ----------------------------------------------------------------------------------------

# The JVM is not built with a sanitizer, so the sanitizer's runtime has to come first into the
# process, and the C++ runtime right behind it (the java launcher links none, and the runtime must
# find the real __cxa_throw when it starts). ASan: the JVM uses SIGSEGV itself (null checks,
# safepoints) and frees little at exit. TSan: see tests/jni/tsan.supp.
set(ZEL_JNI_ENV "")
if(ZELVORA_SANITIZE MATCHES "address|thread")
  if(ZELVORA_SANITIZE STREQUAL "address")
    set(ZEL_JNI_RUNTIME libasan.so)
    set(ZEL_JNI_OPTIONS "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:abort_on_error=1")
  else()
    set(ZEL_JNI_RUNTIME libtsan.so)
    # No second of sleep at exit, which the exit tests would count against the library.
    set(ZEL_JNI_OPTIONS "TSAN_OPTIONS=halt_on_error=1:atexit_sleep_ms=0:suppressions=${PROJECT_SOURCE_DIR}/tests/jni/tsan.supp")
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${ZEL_JNI_RUNTIME}
                  OUTPUT_VARIABLE ZEL_JNI_RUNTIME_PATH OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so
                  OUTPUT_VARIABLE ZEL_JNI_LIBSTDCXX OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(APPEND ZEL_JNI_ENV "LD_PRELOAD=${ZEL_JNI_RUNTIME_PATH}:${ZEL_JNI_LIBSTDCXX}" "${ZEL_JNI_OPTIONS}")
endif()

function(zel_jni_test name scenario classpath)
  add_test(NAME ${name}
    # The host names the asset folder; the manifest folder of the sources is one that the game
    # plays in manifest mode, as the other suites do.
    COMMAND ${Java_JAVA_EXECUTABLE} -Xcheck:jni -Djava.library.path=${PROJECT_BINARY_DIR}/jni
            -Dzelvora.assets=${PROJECT_SOURCE_DIR}/assets/manifest -Dzelvora.pack=${ZELVORA_PACK_DIR}
            -cp ${classpath} org.zelvora.tests.JniHostTest ${scenario})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT 300
    # -Xcheck:jni reports a missed exception check or a leaked local reference only as a warning.
    # A host method's exception is reported as the game's warning, never as an uncaught one.
    FAIL_REGULAR_EXPRESSION "WARNING in native method|FATAL ERROR in native method|JNI local refs: [0-9]+, exceeds capacity|Exception in thread"
    ENVIRONMENT "${ZEL_JNI_ENV}")
endfunction()

set(ZEL_JNI_FULL "${ZEL_JNI_CP_TESTS}:${ZEL_JNI_CP_HOST}:${ZEL_JNI_CP_ADS}")
zel_jni_test(jni_launch launch "${ZEL_JNI_FULL}")
zel_jni_test(jni_zero_frame_height zero-height "${ZEL_JNI_FULL}")
zel_jni_test(jni_title_input title "${ZEL_JNI_FULL}")
zel_jni_test(jni_reward_stress reward-stress "${ZEL_JNI_FULL}")
zel_jni_test(jni_ads_methods_missing ads-missing "${ZEL_JNI_CP_TESTS}:${ZEL_JNI_CP_HOST}:${ZEL_JNI_CP_BARE}")
zel_jni_test(jni_ads_class_missing ads-missing "${ZEL_JNI_CP_TESTS}:${ZEL_JNI_CP_HOST}")
# System.exit from popup1 and from other threads while the game is inside an entry point.
zel_jni_test(jni_exit_during_a_call exit "${ZEL_JNI_FULL}")
# The frames a host shows: they need the renderer and the stand-in pack.
if(TARGET zel_render AND ZELVORA_ASSET_PACK)
  zel_jni_test(jni_pictures pictures "${ZEL_JNI_FULL}")
  zel_jni_test(jni_paint_thread paint-thread "${ZEL_JNI_FULL}")
endif()

# libzelvora carries the game and its JNI layer only: no symbol of the harness or the simulated
# host, and no folder of the build machine.
add_test(NAME jni_library_holds_only_the_game
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/jni/library_contents_test.sh $<TARGET_FILE:zelvora_jni> ${PROJECT_SOURCE_DIR})
