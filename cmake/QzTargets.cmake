include(${CMAKE_CURRENT_LIST_DIR}/QzSuiteTests.cmake)

# Helpers that give every library, test and benchmark of the project the same shape.
#
#   qz_add_library(name [INTERFACE] [TEST_SUPPORT] SOURCES ... [PUBLIC_DEPS ...]
#                  [PRIVATE_DEPS ...] [PUBLIC_INCLUDES ...])
#   qz_add_test(name SOURCES ... [DEPS ...] [APP none|core|gui] [XVFB] [ENV VAR=value ...]
#               [OPTIMISED] [PROPERTIES name value ...])
#   qz_add_benchmark(name SOURCES ... [DEPS ...] [APP core|gui])
#   qz_add_fuzz(name MAX_LEN bytes SOURCES ... [DEPS ...])

# A library of a layer (QZ_LAYER, set by the top CMakeLists.txt) joins the layer check below.
# TEST_SUPPORT marks a library that only tests link: it may use anything, and no library of
# a layer may use it.
function(qz_add_library name)
  cmake_parse_arguments(arg "INTERFACE;TEST_SUPPORT" ""
                        "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS;PUBLIC_INCLUDES" ${ARGN})
  qz_layer_member(${name} ${arg_TEST_SUPPORT} ${arg_PUBLIC_DEPS} ${arg_PRIVATE_DEPS})
  if(arg_INTERFACE)
    add_library(${name} INTERFACE ${arg_SOURCES})
    target_link_libraries(${name} INTERFACE ${arg_PUBLIC_DEPS})
    if(arg_PUBLIC_INCLUDES)
      target_include_directories(${name} INTERFACE ${arg_PUBLIC_INCLUDES})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC ${arg_PUBLIC_DEPS} PRIVATE ${arg_PRIVATE_DEPS})
  if(arg_PUBLIC_INCLUDES)
    target_include_directories(${name} PUBLIC ${arg_PUBLIC_INCLUDES})
  endif()
  if(QZ_PCH)
    target_precompile_headers(${name} PRIVATE <QtCore/QString> <fmt/format.h>)
  endif()
endfunction()

# The layers: a library may use the libraries of the layers before its own and those of its
# own layer that were defined before it, so that the order of QZ_LAYERS is the order in which
# the libraries build on each other. Whether a name is a library of the project is only
# known once every folder has been read: qz_check_layers, called then, reports every fault at
# once. Libraries outside the layers (tests' support, benchmarks, fuzz targets) are not checked.
function(qz_layer_member name test_support)
  if(NOT DEFINED QZ_LAYER)
    return()
  endif()
  get_property(members GLOBAL PROPERTY QZ_LAYER_MEMBERS)
  list(LENGTH members position)
  set_property(GLOBAL APPEND PROPERTY QZ_LAYER_MEMBERS ${name})
  set_property(GLOBAL PROPERTY QZ_LAYER_POSITION_${name} ${position})
  if(test_support)
    set_property(GLOBAL PROPERTY QZ_LAYER_TEST_SUPPORT_${name} TRUE)
    return()
  endif()
  set_property(GLOBAL PROPERTY QZ_LAYER_OF_${name} "${QZ_LAYER}")
  set_property(GLOBAL PROPERTY QZ_LAYER_INDEX_${name} ${QZ_LAYER_INDEX})
  set_property(GLOBAL PROPERTY QZ_LAYER_DEPS_${name} ${ARGN})
endfunction()

# Sets <prefix>_position, _index, _of (the layer's name) and _test_support of a library that
# qz_layer_member recorded; _position is empty for a name that is no library of the project.
function(qz_layer_facts prefix name)
  foreach(fact POSITION INDEX OF TEST_SUPPORT)
    get_property(value GLOBAL PROPERTY QZ_LAYER_${fact}_${name})
    string(TOLOWER ${fact} key)
    set(${prefix}_${key} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()

function(qz_check_layers)
  get_property(members GLOBAL PROPERTY QZ_LAYER_MEMBERS)
  set(faults)
  foreach(name IN LISTS members)
    qz_layer_facts(lib ${name})
    if(lib_test_support)
      continue()
    endif()
    get_property(deps GLOBAL PROPERTY QZ_LAYER_DEPS_${name})
    foreach(dep IN LISTS deps)
      qz_layer_facts(dep ${dep})
      # Not a library of the project: Qt, the system's libraries.
      if(dep_position STREQUAL "")
        continue()
      endif()
      set(user "${name} (layer ${lib_of}) uses ${dep}")
      if(dep_test_support)
        list(APPEND faults "${user}, which only tests may use")
      elseif(dep_index GREATER lib_index)
        list(APPEND faults "${user} of the later layer ${dep_of}")
      elseif(dep_position GREATER lib_position)
        list(APPEND faults "${user}, defined after it in layer ${dep_of}")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Libraries that use what builds on them (see QZ_LAYERS):\n  ${text}")
  endif()
endfunction()

# Seconds that a CTest test (a suite, or a road or window test) may run before CTest kills it
# and reports it by name, so that a hung test fails within minutes instead of holding the run
# until CI's budget ends. The slowest (the road and window tests, the local cloud's load)
# declare their own TIMEOUT where they are defined. A suite of the others took at most a
# minute in CI's sanitizer build on 2 cores.
set(QZ_TEST_TIMEOUT 300)

# One test executable per library, its tests reported to CTest by suite (below). APP names the
# Qt application object that the shared main creates (core by default). XVFB runs the
# executable on a private X server (tools/xvfb-test), for tests whose pictures need Qt Quick's
# OpenGL back-end.
# CI's sanitizer build compiles without optimisation (-O0). The library templates and
# standard containers that a test instantiates then run unoptimised too, several times
# slower: OPTIMISED gives -O1 to an executable whose tests run them hard (convergence over
# many seeds, a rasterizer against a reference).
# CTest runs tests on every core at once. PROPERTIES are CTest properties of every test of
# the executable: PROCESSORS n for tests that keep more than one core busy (a service they
# start, a pool of threads), RESOURCE_LOCK name for tests that share something outside
# themselves (one display, a fixed port), COST n for a long test, which then starts among
# the first instead of ending the run alone, TIMEOUT seconds.
# A GoogleTest suite is one CTest test, its tests run in one process (QzSuiteTests.cmake),
# and the PROPERTIES (a TIMEOUT too) are each suite's. EACH_TEST makes each test a CTest test
# of its own instead, for executables whose tests take minutes each: each then has its own
# time-out, and the lanes of several executables interleave them.
# LANES filter lock [filter lock ...] (with EACH_TEST) gives the tests that a GoogleTest
# filter picks the RESOURCE_LOCK that follows it, each test to the first filter that picks it
# ("*" picks the rest): tests that must not run beside each other share a lane, and one
# executable's long tests can share another executable's lane where that lane has time to
# spare. A lock followed by COST n gives those tests that COST instead of the executable's: a
# lane's longest test, given a higher one, starts first in its lane (tests of equal cost
# start in the order they were defined) instead of running alone at the end of the run.
function(qz_add_test name)
  if(NOT QZ_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "XVFB;OPTIMISED;EACH_TEST" "APP" "SOURCES;DEPS;ENV;PROPERTIES;LANES"
                        ${ARGN})
  if(arg_LANES AND NOT arg_EACH_TEST)
    message(FATAL_ERROR "qz_add_test(${name}): LANES share out single tests, and need EACH_TEST")
  endif()
  # First, so that a TIMEOUT of the test's own PROPERTIES wins.
  list(PREPEND arg_PROPERTIES TIMEOUT ${QZ_TEST_TIMEOUT})
  if(NOT arg_APP)
    set(arg_APP core)
  endif()
  set(exe ${name}_tests)
  add_executable(${exe} ${arg_SOURCES})
  target_link_libraries(${exe} PRIVATE ${arg_DEPS} qz_testmain_${arg_APP} qz_testsupport
                                        GTest::gtest GTest::gmock)
  set(platform offscreen)
  set(emulator)
  if(arg_XVFB)
    set(emulator "${PROJECT_SOURCE_DIR}/tools/xvfb-test")
    set(platform xcb)
    # llvmpipe compiles every shader with LLVM when a process first draws with it, which
    # took 40 % of a short window test; its disk cache would live in the test's own cache
    # folder and go with it. One cache for the build lets every window test after the
    # first load the compiled shaders.
    list(APPEND arg_ENV "MESA_SHADER_CACHE_DIR=${CMAKE_BINARY_DIR}/mesa-shader-cache")
  endif()
  # A sanitizer build's test that failed only because LeakSanitizer's tracer crashed at the
  # exit runs once more (tools/lsan-retry says when that is).
  if(QZ_SANITIZE)
    list(APPEND emulator "${PROJECT_SOURCE_DIR}/tools/lsan-retry")
  endif()
  # The variables go through env(1) on the command line: gtest_discover_tests would split a
  # list of them in the ENVIRONMENT property into separate properties, and lose them.
  if(arg_ENV)
    list(APPEND emulator env ${arg_ENV})
  endif()
  if(emulator AND arg_EACH_TEST)
    # gtest_discover_tests runs the emulator both for listing and for running the tests.
    set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
  endif()
  if(arg_OPTIMISED)
    target_compile_options(${exe} PRIVATE $<$<CONFIG:CI>:-O1>)
  endif()
  # Every suite is a process of its own. A position-independent executable of this size has
  # about a million relocations for the loader to apply at each start; a fixed-address one
  # has none, which saved 8 % of the processor time of a sanitizer test run.
  target_link_options(${exe} PRIVATE -no-pie)
  qz_as_test_code(${exe})
  if(NOT arg_EACH_TEST)
    qz_discover_suites(${exe} EXECUTOR ${emulator}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${platform}" ${arg_PROPERTIES})
    return()
  endif()
  # The tests are listed when CTest starts rather than after each link: a sanitizer build
  # would otherwise start every test executable during the build.
  if(NOT arg_LANES)
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${platform}" ${arg_PROPERTIES})
    return()
  endif()
  set(taken)
  while(arg_LANES)
    list(POP_FRONT arg_LANES filter lock)
    set(cost)
    set(next)
    if(arg_LANES)
      list(GET arg_LANES 0 next)
    endif()
    if(next STREQUAL "COST")
      list(POP_FRONT arg_LANES next value)
      set(cost COST ${value})
    endif()
    # A filter's negative part leaves out what the lanes before it took.
    set(picked "${filter}")
    if(taken)
      list(JOIN taken ":" earlier)
      set(picked "${filter}-${earlier}")
    endif()
    list(APPEND taken "${filter}")
    # The last of a property given twice holds.
    gtest_discover_tests(${exe}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${picked}"
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${platform}" ${arg_PROPERTIES} RESOURCE_LOCK ${lock}
                 ${cost})
  endwhile()
endfunction()

# Only the code that fuzz targets run needs libFuzzer's coverage: the own code of tests and
# benchmarks compiles quicker without it.
function(qz_without_fuzz_coverage target)
  if(QZ_BUILD_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()

# The own code of tests and benchmarks. Of the undefined-behaviour checks, those of a null or
# misaligned pointer guard every access through a pointer or a reference, and took a sixth of
# the compile time of a test unit (21.4 s against 18.3 s for the first batch of the scene's
# tests): the code under test keeps them, and a test that uses a null pointer faults where
# the address sanitizer reports it. A library's inline templates that a test instantiates go
# without these two checks there.
function(qz_as_test_code target)
  qz_without_fuzz_coverage(${target})
  if(QZ_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=alignment,null)
  endif()
endfunction()

function(qz_add_benchmark name)
  if(NOT QZ_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(arg "" "APP" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  set(exe bench_${name})
  add_executable(${exe} ${arg_SOURCES})
  # APP core or gui: the shared main creates that Qt application object around the run.
  if(arg_APP)
    set(main qz_benchmain_${arg_APP})
  else()
    set(main benchmark::benchmark_main)
  endif()
  target_link_libraries(${exe} PRIVATE ${arg_DEPS} benchmark::benchmark ${main})
  qz_as_test_code(${exe})
  set_property(GLOBAL APPEND PROPERTY QZ_BENCHMARKS ${exe})
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()

# A libFuzzer target: fuzz/<name>.cpp with LLVMFuzzerTestOneInput; seeds in fuzz/corpus/<name>.
# MAX_LEN is the largest input tools/fuzz lets libFuzzer make: the size of real inputs of
# the target's format, so that the paths only large inputs reach are fuzzed too. With the
# tests, the seeds (fuzz/corpus/<name>, which keeps every finding once fixed) run once as a
# CTest test, so that none comes back.
function(qz_add_fuzz name)
  if(NOT QZ_BUILD_FUZZ)
    return()
  endif()
  cmake_parse_arguments(arg "" "MAX_LEN" "SOURCES;DEPS" ${ARGN})
  if(NOT arg_MAX_LEN MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "qz_add_fuzz(${name}): MAX_LEN must give the input size of the format")
  endif()
  set(exe fuzz_${name})
  add_executable(${exe} ${arg_SOURCES})
  target_link_libraries(${exe} PRIVATE ${arg_DEPS})
  target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  file(WRITE "${CMAKE_BINARY_DIR}/fuzz/${exe}.max_len" "${arg_MAX_LEN}\n")
  set(seeds "${PROJECT_SOURCE_DIR}/fuzz/corpus/${name}")
  if(QZ_BUILD_TESTS AND IS_DIRECTORY "${seeds}")
    add_test(NAME fuzz-seeds.${name} COMMAND ${exe} -runs=0 "${seeds}")
    set_tests_properties(fuzz-seeds.${name} PROPERTIES TIMEOUT ${QZ_TEST_TIMEOUT})
  endif()
endfunction()

# A library whose sources are every src/*.cpp of its folder and whose tests are every
# tests/*.cpp, subfolders included, for folders that several changes fill at once. The
# tests name their support headers from tests/ and the library's private headers from src/.
# Until the folder has a source file it is a header-only library.
#   qz_add_folder_library(name [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...]
#                         [APP none|core|gui] [ENV ...] [OPTIMISED] [OPTIMISED_LIBRARY]
#                         [TEST_PROPERTIES ...])
# OPTIMISED gives the library and its tests -O1 in CI's build, OPTIMISED_LIBRARY the library
# alone (for a library whose code every other library's tests run hard).
function(qz_add_folder_library name)
  cmake_parse_arguments(arg "OPTIMISED;OPTIMISED_LIBRARY" "APP"
                        "PUBLIC_DEPS;PRIVATE_DEPS;TEST_DEPS;ENV;TEST_PROPERTIES" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/src/*.cpp ${dir}/src/*.h ${dir}/include/*.h)
  set(includes ${dir}/include)
  if(sources MATCHES "\\.cpp")
    qz_add_library(${name} SOURCES ${sources} PUBLIC_DEPS ${arg_PUBLIC_DEPS}
                   PRIVATE_DEPS ${arg_PRIVATE_DEPS} PUBLIC_INCLUDES ${includes})
    target_include_directories(${name} PRIVATE ${dir}/src)
    if(arg_OPTIMISED OR arg_OPTIMISED_LIBRARY)
      target_compile_options(${name} PRIVATE $<$<CONFIG:CI>:-O1>)
    endif()
  else()
    qz_add_library(${name} INTERFACE PUBLIC_DEPS ${arg_PUBLIC_DEPS} PUBLIC_INCLUDES ${includes})
  endif()
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${dir}/tests/*.cpp ${dir}/tests/*.h)
  if(test_sources)
    if(NOT arg_APP)
      set(arg_APP core)
    endif()
    set(optimised)
    if(arg_OPTIMISED)
      set(optimised OPTIMISED)
    endif()
    qz_add_test(${name} APP ${arg_APP} SOURCES ${test_sources} DEPS ${name} ${arg_TEST_DEPS}
                ENV ${arg_ENV} ${optimised} PROPERTIES ${arg_TEST_PROPERTIES})
    if(TARGET ${name}_tests)
      target_include_directories(${name}_tests PRIVATE ${dir}/tests ${dir}/src)
    endif()
  endif()
endfunction()
