# The smoke test serves the shell's stand-in page rather than the embedded interface.
target_compile_definitions(${target} PRIVATE VANTAREL_MINIMAL_PAGE_DIR="${PROJECT_SOURCE_DIR}/src/shell/minimal_page")
