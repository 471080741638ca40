# Writes OUTPUT: one CTest entry for each GoogleTest suite of TEST_EXECUTABLE, which runs that suite in
# one process. Run after every link of the test program (see tests/CMakeLists.txt).
#
# A test passes only when GoogleTest says so: the engine's fatal path ends the process with exit code
# 0, which must not count as a pass when a test reaches it by mistake. So a suite passes when the
# program prints its closing "[  PASSED  ]" line and no "[  FAILED  ]" line; a run cut short prints
# neither.
execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(count 0)
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot (a comment may follow for typed suites).
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND script
      "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]\n"
      "  ENVIRONMENT [==[SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy]==]\n"
      "  PASS_REGULAR_EXPRESSION [==[\\[  PASSED  \\] [0-9]+ tests?\\.]==]\n"
      "  FAIL_REGULAR_EXPRESSION [==[\\[  FAILED  \\]]==])\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no test suites")
endif()
file(WRITE "${OUTPUT}.new" "${script}")
# Rewritten only when it changes, so that CTest and the build see a steady file.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
