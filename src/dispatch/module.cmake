# The counters tests read are compiled only in builds made for testing.
if(VANTAREL_TEST_HOOKS)
  target_compile_definitions(${target} PRIVATE VANTAREL_TEST_HOOKS=1)
endif()
# Its task pool runs on Asio's thread pool, whose own code is compiled once.
target_link_libraries(${target} PUBLIC vantarel_boost)
