# Previews: PNG through libpng; resampling through stb_image_resize (header only, libstb-dev).
find_package(PNG REQUIRED)
target_link_libraries(${target} PRIVATE PNG::PNG)
