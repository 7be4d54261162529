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

# Seconds that the longest suites took in a CI sanitizer run, as CTest's COST of each: a
# fresh build folder has no times of its own, and CTest would start the suites in the order
# they are defined, so that a suite of a minute defined late could end the run alone.
# Suites not named here start in their order after these (and after the window and road
# tests and the local cloud's load, which have COSTs of 1000 and more). Refreshed by hand
# from the time of each test in a CI run's output, for the suites above 15 s. (CTest's own
# record of costs averages a COST given here into the times it measures.)
set(QZ_SUITE_COSTS
  LiveManualJa/RealBookPrint 76 LiveManualFr/RealBookPrint 56 EpubHtml 53
  LiveManualEn/RealBookPrint 53 Protocols/SyncKillTest 45 SyncCloudTest 44
  Protocols/SyncCloudModeTest 44 SceneFileRewriteProperty 41 RecoveryProgramWindow 39
  LocalCloudUploadBody 30 ClientFixture 27 PackagingGuideRu/RealBookPrint 26 NavigatorWindow 26
  RasterVaryingTest 25 PackagingGuideFr/RealBookPrint 25 LocalCloudHandshakeFlood 25
  EpubContextTest 24 PackagingGuideDe/RealBookPrint 24 Recovery 24 NotificationsTest 23
  Bundles/HostileBundleTest 21 LocalCloudWaitingConnection 20 Messages 18 PageStoreKill 17
  LocalCloudLoad 17 AuthenticationTest 17 FileImporter 17 WriteFileWithTempKill 17
  PdfDamaged 16 Transports/TransportErrors 16)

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
  qz_bracket_arguments(costs ${QZ_SUITE_COSTS})
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(qz_exe [==[$<TARGET_FILE:${exe}>]==])
set(qz_ctest_file [==[${ctest_file}]==])
if(EXISTS \"\${qz_exe}\")
  if(NOT EXISTS \"\${qz_ctest_file}\" OR NOT \"\${qz_ctest_file}\" IS_NEWER_THAN \"\${qz_exe}\"
     OR NOT \"\${qz_ctest_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${QZ_SUITE_TESTS_SCRIPT}]==])
    qz_write_suite_tests(\"\${qz_exe}\" \"\${qz_ctest_file}\" [==[${CMAKE_CURRENT_BINARY_DIR}]==]
      EXECUTOR${executor}
      PROPERTIES${properties}
      COSTS${costs})
  endif()
  include(\"\${qz_ctest_file}\")
else()
  add_test([==[${exe}_NOT_BUILT]==] [==[${exe}_NOT_BUILT]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# Run by CTest: lists the executable's tests and writes one add_test per suite. COSTS are
# pairs of a suite's name and its COST, which then holds over one in PROPERTIES.
function(qz_write_suite_tests exe ctest_file working_dir)
  cmake_parse_arguments(arg "" "" "EXECUTOR;PROPERTIES;COSTS" ${ARGN})
  while(arg_COSTS)
    list(POP_FRONT arg_COSTS costed cost)
    set(cost_of_${costed} ${cost})
  endwhile()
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
      set(suite_properties "${properties}")
      if(DEFINED cost_of_${suite})
        string(APPEND suite_properties " COST ${cost_of_${suite}}")
      endif()
      string(APPEND script "add_test([==[${suite}]==]${executor} [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${working_dir}]==]${suite_properties})\n")
    endif()
  endforeach()
  file(WRITE "${ctest_file}" "${script}")
endfunction()
