# The unpack's interruption seam is live only in builds made for testing.
if(VANTAREL_TEST_HOOKS)
  target_compile_definitions(${target} PRIVATE VANTAREL_TEST_HOOKS=1)
endif()
