# The packages are built by the tests' raw ZIP writer, which deflates with zlib.
find_package(ZLIB REQUIRED)
target_link_libraries(${target} PRIVATE ZLIB::ZLIB)
