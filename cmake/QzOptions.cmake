# Compiler settings shared by every target of the project.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Debug CACHE STRING "Build type" FORCE)
endif()
# Development builds are debuggable; -Og keeps them quick enough to test.
set(CMAKE_CXX_FLAGS_DEBUG "-Og -g" CACHE STRING "" FORCE)

find_program(QZ_CCACHE ccache)
if(QZ_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${QZ_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${QZ_CCACHE}")
endif()

# The units of a batch share the parsing of Qt's and the project's headers: two batches of 12
# of the scene library compiled in 27 s as one and in 40 s apart. Larger batches put more
# files' anonymous namespaces together, so helpers there need names of their own.
if(QZ_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 32)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# CI's build stops at a warning in the project's own code, tests included, so that none
# creeps in unseen; Qt's and the system's headers come in as system headers and do not warn.
add_compile_options($<$<CONFIG:CI>:-Werror>)
# Q_SIGNALS, Q_SLOTS and Q_EMIT keep Qt's keywords from clashing with other libraries.
add_compile_definitions(QT_NO_KEYWORDS)

# Of the undefined-behaviour checks, the one of pointer arithmetic that wraps took an eighth of
# the compile time of a unit (51.7 s against 45.2 s for the scene library's first batch): at
# -O0 it guards every subscript and iterator step, and a wrapped pointer that is used is an
# access outside its object, which the address sanitizer reports where it is made.
if(QZ_SANITIZE)
  set(QZ_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize=pointer-overflow
      -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${QZ_SANITIZER_FLAGS})
  add_link_options(${QZ_SANITIZER_FLAGS})
endif()

# CI's sanitizer builds: quick to compile, quick enough to run. With the sanitizers and the
# fuzz coverage, -O1 doubles the compile time of a unit against -O0, so only the libraries
# and tests whose tests run their templates hard ask for -O1 (OPTIMISED).
set(CMAKE_CXX_FLAGS_CI "-O0 -g0" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_CI "-O0 -g0" CACHE STRING "" FORCE)
# The programs that CI's tests start are fixed-address executables, as the tests themselves
# are (qz_add_test): position-independent, the desktop program of the sanitizer build has
# 2.7 million relocations for the loader to apply at every start, the synchroniser 1.9
# million, and the window and road tests start them hundreds of times.
add_link_options("$<$<AND:$<CONFIG:CI>,$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>>:-no-pie>")

# lld links the large test executables much faster than the default linker.
find_program(QZ_LLD ld.lld)
if(QZ_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Fuzz builds instrument every library for coverage; the fuzz targets link libFuzzer's main.
# The tests and benchmarks of the same build link the same objects without libFuzzer: the
# sanitizer runtime answers the coverage callbacks, and their own mains stay theirs. CI
# builds the tree once this way for its tests, benchmarks and fuzz targets.
if(QZ_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QZ_BUILD_FUZZ needs clang (CC=clang CXX=clang++ on a new build folder)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
