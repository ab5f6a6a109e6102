# A build folder without the interface's output: with npm, the build builds the interface (npm ci first,
# since its packages are missing), embeds that output, and builds it again once a source is newer; without
# npm, the configuration stops and says what to run. The interface is a small stand-in
# (tests/fixtures/interface) whose build names the source it was built from.
#   cmake -DSOURCE_DIR=<checkout> -DFIXTURE=<fixture> -DWORK=<folder> -DCXX=<compiler> -DCASE=build|no-npm
#         -P interface_build_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(COPY ${FIXTURE}/ DESTINATION ${WORK}/interface)
set(build_dir ${WORK}/build)
set(packed ${build_dir}/src/shell/generated/embedded_assets.cpp)

function(configure result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build_dir} -G Ninja -DCMAKE_CXX_COMPILER=${CXX}
                          -DVANTAREL_BENCH=OFF -DVANTAREL_INTERFACE_DIR=${WORK}/interface ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

# Builds the embedded asset table and checks which build of the interface it holds.
function(build_and_expect version)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${build_dir} --target src/shell/generated/embedded_assets.cpp
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the build failed:\n${output}")
  endif()
  file(READ ${packed} table)
  string(REGEX MATCHALL "/built-from-[a-z]+\\.txt" built "${table}")
  if(NOT built STREQUAL "/built-from-${version}.txt")
    message(FATAL_ERROR "the embedded assets hold ${built}, not the build from \"${version}\":\n${output}")
  endif()
  set(last_output "${output}" PARENT_SCOPE)
endfunction()

if(CASE STREQUAL "build")
  configure(result output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the configuration failed:\n${output}")
  endif()
  build_and_expect(one)
  if(NOT EXISTS ${WORK}/interface/node_modules/installed)
    message(FATAL_ERROR "the interface's packages were not installed")
  endif()
  # Current: the next build leaves the interface alone.
  build_and_expect(one)
  if(last_output MATCHES "Building the interface")
    message(FATAL_ERROR "a current interface was built again:\n${last_output}")
  endif()
  # A source newer than the output: built again.
  file(WRITE ${WORK}/interface/src/version.txt "two\n")
  build_and_expect(two)
  message(STATUS "the build built the interface when it was missing and when a source was newer")
elseif(CASE STREQUAL "no-npm")
  configure(result output -DVANTAREL_NPM=${WORK}/no-npm)
  if(result EQUAL 0)
    message(FATAL_ERROR "the configuration went on without the interface's output:\n${output}")
  endif()
  if(NOT output MATCHES "npm was not found" OR NOT output MATCHES "cd ${WORK}/interface && npm ci && npm run build")
    message(FATAL_ERROR "the configuration stopped without saying what to run:\n${output}")
  endif()
  if(EXISTS ${packed})
    message(FATAL_ERROR "an asset table was written without the interface")
  endif()
  message(STATUS "the configuration stopped and named the commands to run")
else()
  message(FATAL_ERROR "unknown CASE ${CASE}")
endif()
