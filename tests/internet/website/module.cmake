# Room and poster-image tests build their fixture pictures with the same libraries the module decodes
# with, and read the generated package back through the package reader.
pkg_check_modules(WEBSITE_TEST_IMAGES REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0 libwebp)
target_link_libraries(${target} PRIVATE PkgConfig::WEBSITE_TEST_IMAGES)
# The HTTPS test server.
target_link_libraries(${target} PRIVATE vantarel_test_https_server)
# The page-reading functions are tested directly and through the page-reading program.
target_link_libraries(${target} PRIVATE vantarel_page_reading)
add_dependencies(${target} vantarel-page-reader)
target_compile_definitions(${target} PRIVATE VANTAREL_PAGE_READER="$<TARGET_FILE:vantarel-page-reader>")
