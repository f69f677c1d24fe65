# Run after each link of the test binary: lists its tests and writes the ctest
# file that runs them, one process per test suite, and the long tests one
# process each with their own timeout. Starting the binary costs about 0.15
# CPU-seconds (loading, relocating and registering every test), so one
# process per suite instead of one per case saves most of that.
#
# Input variables (-D):
#   TEST_EXECUTABLE   the test binary
#   WORKING_DIRECTORY where the tests run
#   CTEST_FILE        the ctest file written
#   MANIFEST_FILE     one line per ctest test: name, number of cases, results file
#   RESULTS_DIR       folder of the per-test JSON results (gtest's own report)
#   LONG_TESTS        gtest filter of the long tests (patterns joined by ':')
#   SELECT            regular expression: only cases whose "Suite.Case" name
#                     matches are run (empty: all)
#   TIMEOUT           seconds allowed per case of a suite
#   SUITE_TIMEOUT_CAP most seconds allowed for one suite
#   LONG_TIMEOUT      seconds allowed per long test
#   SERIAL_SUITES     regular expression over suite names: those run with
#                     nothing beside them (RUN_SERIAL)
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors
  RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${status}):\n${listing}${listing_errors}")
endif()

# gtest filter patterns to regular expressions over the whole name.
set(long_regexes)
string(REPLACE ":" ";" long_patterns "${LONG_TESTS}")
foreach(pattern ${long_patterns})
  string(REGEX REPLACE "([][.+^$()|\\\\])" "\\\\\\1" regex "${pattern}")
  string(REPLACE "*" ".*" regex "${regex}")
  string(REPLACE "?" "." regex "${regex}")
  list(APPEND long_regexes "^${regex}$")
endforeach()

function(is_long name result)
  foreach(regex ${long_regexes})
    if(name MATCHES "${regex}")
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

# "Suite." lines open a suite, indented lines name its cases; comments after
# '#' (type and value parameters) and other lines (the banner of gtest_main)
# are dropped.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(long_cases)
set(suite "")
foreach(line ${lines})
  string(REGEX REPLACE " *#.*" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  +([^ ]+)$" AND NOT suite STREQUAL "")
    set(name "${suite}.${CMAKE_MATCH_1}")
    string(MAKE_C_IDENTIFIER "${suite}" key)
    if(NOT seen_${key})
      set(seen_${key} TRUE)
      set(all_${key} TRUE)
      list(APPEND suites "${suite}")
    endif()
    # A suite with cases left out (long or not selected) lists its cases.
    if(SELECT AND NOT name MATCHES "${SELECT}")
      set(all_${key} FALSE)
      continue()
    endif()
    is_long("${name}" long)
    if(long)
      set(all_${key} FALSE)
      list(APPEND long_cases "${name}")
    else()
      list(APPEND cases_${key} "${name}")
    endif()
  endif()
endforeach()

file(MAKE_DIRECTORY "${RESULTS_DIR}")
set(script "# Written by AddTestSuites.cmake after the test binary was linked.\n")
set(manifest "")

function(add_one name filter count timeout cost)
  string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" file_name "${name}")
  set(json "${RESULTS_DIR}/${file_name}.json")
  string(APPEND script
    "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==]"
    " [==[--gtest_output=json:${json}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
    " TIMEOUT ${timeout} COST ${cost})\n")
  if(NOT SERIAL_SUITES STREQUAL "" AND name MATCHES "^(${SERIAL_SUITES})(\\.|$)")
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES RUN_SERIAL TRUE)\n")
  endif()
  string(APPEND manifest "${name}\t${count}\t${json}\n")
  set(script "${script}" PARENT_SCOPE)
  set(manifest "${manifest}" PARENT_SCOPE)
endfunction()

# The long tests go first (highest cost), so that a cold run does not start
# them last.
foreach(name ${long_cases})
  add_one("${name}" "${name}" 1 ${LONG_TIMEOUT} 1000)
endforeach()
foreach(suite ${suites})
  string(MAKE_C_IDENTIFIER "${suite}" key)
  list(LENGTH cases_${key} count)
  if(count EQUAL 0)
    continue()
  endif()
  if(all_${key})
    set(filter "${suite}.*")
  else()
    list(JOIN cases_${key} ":" filter)
  endif()
  math(EXPR timeout "${TIMEOUT} * ${count}")
  if(timeout GREATER SUITE_TIMEOUT_CAP)
    set(timeout ${SUITE_TIMEOUT_CAP})
  endif()
  add_one("${suite}" "${filter}" ${count} ${timeout} ${count})
endforeach()

file(WRITE "${CTEST_FILE}" "${script}")
file(WRITE "${MANIFEST_FILE}" "${manifest}")
