# The HTTPS test server (OpenSSL) and the tests' raw ZIP writer (zlib) build the sites the loads open.
find_package(OpenSSL 3 REQUIRED COMPONENTS SSL)
find_package(ZLIB REQUIRED)
target_link_libraries(${target} PRIVATE OpenSSL::SSL ZLIB::ZLIB)
