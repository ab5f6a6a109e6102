# The page-reading functions are tested directly and through the page-reading program.
target_link_libraries(${target} PRIVATE vantarel_page_reading)
add_dependencies(${target} vantarel-page-reader)
target_compile_definitions(${target} PRIVATE VANTAREL_PAGE_READER="$<TARGET_FILE:vantarel-page-reader>")
