# scripts/unit-suites.mjs on a small test program (tests/fixtures/unit_suites) whose tests pass, fail, crash,
# hang past their time limit, skip (failing, as CI runs them), leak (found at the process's exit, after every test passed) and fail
# only beside another: run as the test command runs it (the shared part, then the rest), each test counts
# once, by its own name, and only the faulty ones fail.
#   cmake -DSOURCE_DIR=<checkout> -DWORK=<folder> -DCXX=<compiler> -DSANITIZE=ON|OFF -P unit_suites_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
set(build_dir ${WORK}/build)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/fixtures/unit_suites -B ${build_dir} -G Ninja
                        -DCMAKE_CXX_COMPILER=${CXX} -DSANITIZE=${SANITIZE} -DTESTS_DIR=${SOURCE_DIR}/tests
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build_dir} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fixture did not build:\n${output}")
endif()

# The sanitizers' options the test command gives the suites, and CI set, as CI runs them.
set(runner ${CMAKE_COMMAND} -E env CI=true ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 node ${SOURCE_DIR}/scripts/unit-suites.mjs)
execute_process(COMMAND ${runner} --shared ${WORK}/shared.json 2 ${WORK}/logs --test-dir ${build_dir}
                RESULT_VARIABLE shared_result OUTPUT_VARIABLE shared ERROR_VARIABLE shared)
execute_process(COMMAND ${runner} --rest ${WORK}/shared.json 2 ${WORK}/logs --test-dir ${build_dir}
                RESULT_VARIABLE rest_result OUTPUT_VARIABLE rest ERROR_VARIABLE rest)
set(output "--- the shared part (exit ${shared_result}):\n${shared}\n--- the rest (exit ${rest_result}):\n${rest}")

set(faults "")
macro(expect text what)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    string(APPEND faults "${what}: no \"${text}\"\n")
  endif()
endmacro()
macro(refuse text what)
  string(FIND "${output}" "${text}" at)
  if(NOT at EQUAL -1)
    string(APPEND faults "${what}: \"${text}\"\n")
  endif()
endmacro()

if(NOT shared_result EQUAL 0)
  string(APPEND faults "the shared part failed itself instead of leaving its failures to the rest\n")
endif()
if(rest_result EQUAL 0)
  string(APPEND faults "the run passed with failing tests\n")
endif()
# Ten GoogleTest tests and two script tests: five pass, seven fail (both skips and the test that cannot run
# among them).
expect("unit suites: 5 passed, 7 failed" "the count")
expect("FAILED: Cases.FailsAnExpectation (cases)" "a failed expectation")
expect("FAILED: Cases.Crashes (the program ended: SIGABRT)" "a crash")
expect("FAILED: Cases.Hangs (over its 5 s)" "a hang")
expect("FAILED: Cases.LeaksAnArray (the program failed at its exit: " "a leak found at exit")
expect("failed beside the others and passed in a process of its own: Cases.FailsBesideOthers" "a test failing only beside others")
expect("FAILED: Cases.Skips (skipped in CI)" "a GoogleTest skip in CI")
expect("FAILED: Script.Skips (skipped in CI)" "a skip ctest reports in CI")
expect("no display here (a test that cannot run fails)" "a test that cannot run, failing")
expect("FAILED: Cases.CannotRun (cases)" "a test that cannot run, counted failed")
refuse("skipped (counted" "a skip counted passed in CI")
refuse("FAILED (beside the others): Cases.Skips" "a skip run again alone")
foreach(test IN ITEMS Passes FailsBesideOthers PassesAfterTheCrash PassesAfterTheHang)
  refuse("FAILED: Cases.${test} " "a test that passes counted failed")
endforeach()
refuse("never ran" "a test left out")
if(faults)
  message(FATAL_ERROR "${faults}${output}")
endif()
message(STATUS "every case as wanted")
