# The HTTPS test server and the tests' raw ZIP writer (zlib) build the sites the loads open.
find_package(ZLIB REQUIRED)
target_link_libraries(${target} PRIVATE vantarel_test_https_server ZLIB::ZLIB)
# Public pages are converted by the program's own page conversion and its page-reading program.
target_link_libraries(${target} PRIVATE vantarel_internet_website)
add_dependencies(${target} vantarel-page-reader)
target_compile_definitions(${target} PRIVATE VANTAREL_PAGE_READER="$<TARGET_FILE:vantarel-page-reader>")
