# Poster images of the generated room: raster decoding (gdk-pixbuf, libwebp), Lanczos resampling
# (pixman), PNG encoding (libpng) and SVG rendering (librsvg on cairo).
pkg_check_modules(WEBSITE_IMAGES REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0 libwebp pixman-1 libpng librsvg-2.0 cairo)
target_link_libraries(${target} PRIVATE PkgConfig::WEBSITE_IMAGES)
# End of the poster-image block.
# Page reading: the HTML5 tree builder and everything that walks its tree live in the page-reading
# program (and the tests that call them directly); the parent process only runs the program.
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET GLOBAL gumbo)
file(GLOB page_reading_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/internet/website/reader/*.cpp)
add_library(vantarel_page_reading STATIC ${page_reading_sources})
target_link_libraries(vantarel_page_reading PUBLIC vantarel_internet_website PRIVATE PkgConfig::GUMBO vantarel_warnings)
vantarel_program_folder(internet/website/reader vantarel_internet_website)
add_executable(vantarel-page-reader ${CMAKE_CURRENT_SOURCE_DIR}/internet/website/reader/program/main.cpp)
target_link_libraries(vantarel-page-reader PRIVATE vantarel_page_reading Threads::Threads vantarel_warnings)
# End of the page-reading block.
# The page text, colour and reading code that fuzz targets feed keeps the build's optimisation where the
# rest of the module has none.
vantarel_keep_optimized(${CMAKE_CURRENT_SOURCE_DIR}/internet/website/css_colours.cpp
                        ${CMAKE_CURRENT_SOURCE_DIR}/internet/website/page_text.cpp
                        ${CMAKE_CURRENT_SOURCE_DIR}/internet/website/page_reading.cpp
                        ${CMAKE_CURRENT_SOURCE_DIR}/internet/website/converted_page.cpp)
