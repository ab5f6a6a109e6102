# Previews: PNG through libpng; resampling through stb_image_resize (header only, libstb-dev).
find_package(PNG REQUIRED)
target_link_libraries(${target} PRIVATE PNG::PNG)
# The counters tests read are compiled only in builds made for testing.
if(VANTAREL_TEST_HOOKS)
  target_compile_definitions(${target} PRIVATE VANTAREL_TEST_HOOKS=1)
endif()
