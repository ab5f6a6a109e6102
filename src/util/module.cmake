# The counters tests read are compiled only in builds made for testing.
if(VANTAREL_TEST_HOOKS)
  target_compile_definitions(${target} PRIVATE VANTAREL_TEST_HOOKS=1)
endif()

# The program's version (util/app_version.hpp), written at every build from VERSION and the commit; the file
# changes, and with it one small compile, only when the version does.
set(version_source ${CMAKE_CURRENT_BINARY_DIR}/generated/app_version.cpp)
add_custom_target(vantarel_version_source
                  COMMAND ${CMAKE_COMMAND} -DTOP=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION} -DOUT=${version_source}
                          -P ${PROJECT_SOURCE_DIR}/cmake/version.cmake
                  BYPRODUCTS ${version_source} VERBATIM)
set_source_files_properties(${version_source} PROPERTIES GENERATED ON SKIP_UNITY_BUILD_INCLUSION ON)
target_sources(${target} PRIVATE ${version_source})
add_dependencies(${target} vantarel_version_source)
