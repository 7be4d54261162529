# CTest tests of one process per GoogleTest suite.
#
# A test process of the sanitizer build takes about a seventh of a second to start and end
# (loading, the sanitizers' set-up, the leak check at the exit) where most tests take a few
# milliseconds: one process per test spent more processor time starting and ending than
# testing. A suite's tests run in one process, as `<exe> --gtest_filter=Suite.*` runs them
# by hand, and CTest names the suite; its output names each test that failed.
#
# Like gtest_discover_tests(... DISCOVERY_MODE PRE_TEST), the suites are listed when CTest
# starts, from the executable as it is then, so that a build never starts the executables.

set(QZ_SUITE_TESTS_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

# The values as arguments of a written CMake command, each after a space: bracket arguments
# keep every character of a value (a quote, a semicolon, a dollar) as it is.
function(qz_bracket_arguments out)
  set(text "")
  foreach(value IN LISTS ARGN)
    string(APPEND text " [==[${value}]==]")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# qz_discover_suites(exe EXECUTOR cmd... PROPERTIES prop value...)
function(qz_discover_suites exe)
  cmake_parse_arguments(arg "" "" "EXECUTOR;PROPERTIES" ${ARGN})
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites_include.cmake")
  qz_bracket_arguments(properties ${arg_PROPERTIES})
  qz_bracket_arguments(executor ${arg_EXECUTOR})
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(qz_exe [==[$<TARGET_FILE:${exe}>]==])
set(qz_ctest_file [==[${ctest_file}]==])
if(EXISTS \"\${qz_exe}\")
  if(NOT EXISTS \"\${qz_ctest_file}\" OR NOT \"\${qz_ctest_file}\" IS_NEWER_THAN \"\${qz_exe}\"
     OR NOT \"\${qz_ctest_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${QZ_SUITE_TESTS_SCRIPT}]==])
    qz_write_suite_tests(\"\${qz_exe}\" \"\${qz_ctest_file}\" [==[${CMAKE_CURRENT_BINARY_DIR}]==]
      EXECUTOR${executor}
      PROPERTIES${properties})
  endif()
  include(\"\${qz_ctest_file}\")
else()
  add_test([==[${exe}_NOT_BUILT]==] [==[${exe}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# Run by CTest: lists the executable's tests and writes one add_test per suite.
function(qz_write_suite_tests exe ctest_file working_dir)
  cmake_parse_arguments(arg "" "" "EXECUTOR;PROPERTIES" ${ARGN})
  execute_process(COMMAND ${arg_EXECUTOR} "${exe}" --gtest_list_tests
    WORKING_DIRECTORY "${working_dir}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    file(WRITE "${ctest_file}" "")
    message(FATAL_ERROR "listing the tests of ${exe} failed (${result}):\n${listing}${listing_errors}")
  endif()
  qz_bracket_arguments(properties ${arg_PROPERTIES})
  qz_bracket_arguments(executor ${arg_EXECUTOR})
  set(script "")
  set(suite "")
  set(added FALSE)
  # A suite's line is its name and a dot, a test's line is indented; either may end in a
  # comment (a type or a value parameter). Semicolons would split the listing as a list.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.( *#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      set(added FALSE)
    # Disabled tests are programs that other tests run as children: a suite of them alone
    # is no test.
    elseif(line MATCHES "^  [^ #]+( *#.*)?$" AND NOT line MATCHES "^  DISABLED_" AND NOT added
           AND NOT suite STREQUAL "" AND NOT suite MATCHES "(^|/)DISABLED_")
      set(added TRUE)
      string(APPEND script "add_test([==[${suite}]==]${executor} [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${working_dir}]==]${properties})\n")
    endif()
  endforeach()
  file(WRITE "${ctest_file}" "${script}")
endfunction()
