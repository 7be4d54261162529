# cmake -DQZ_SUITE_TESTS=<QzSuiteTests.cmake> -DWORK=<folder> -P suite-registration.cmake
# The CTest tests written for a listing of every shape GoogleTest prints: a suite once with
# its filter and properties, value- and type-parameterised suites by their full names, and no
# test for a suite of disabled tests alone (children that other tests start).
include("${QZ_SUITE_TESTS}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(exe "${WORK}/fake_tests")
file(WRITE "${exe}" [=[#!/bin/sh
[ "$1" = --gtest_list_tests ] || exit 3
cat <<'LIST'
Plain.
  first
  second
Rows/Param.
  isRead/0  # GetParam() = a; b
  isRead/1  # GetParam() = (c)
Typed/0.  # TypeParam = int
  works
DISABLED_Child.
  run
Children.
  DISABLED_holdLock
Mixed.
  DISABLED_child
  real
LIST
]=])
file(CHMOD "${exe}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
qz_write_suite_tests("${exe}" "${WORK}/suites.cmake" "${WORK}"
  EXECUTOR env QZ_MARK=1
  PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300)
file(READ "${WORK}/suites.cmake" written)
set(expected "")
foreach(suite IN ITEMS Plain Rows/Param Typed/0 Mixed)
  string(APPEND expected
    "add_test([==[${suite}]==] [==[env]==] [==[QZ_MARK=1]==] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORK}]==] [==[ENVIRONMENT]==] [==[QT_QPA_PLATFORM=offscreen]==] [==[TIMEOUT]==] [==[300]==])\n")
endforeach()
if(NOT written STREQUAL expected)
  message(FATAL_ERROR "written:\n${written}\nexpected:\n${expected}")
endif()
message(STATUS "every suite registered once, with its filter and properties")
