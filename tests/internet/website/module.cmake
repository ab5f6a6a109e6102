# Room and poster-image tests build their fixture pictures with the same libraries the module decodes
# with, and read the generated package back through the package reader.
pkg_check_modules(WEBSITE_TEST_IMAGES REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0 libwebp)
target_link_libraries(${target} PRIVATE PkgConfig::WEBSITE_TEST_IMAGES)
# The HTTPS test server: Asio over OpenSSL, certificates made at start-up.
find_package(OpenSSL 3 REQUIRED COMPONENTS SSL)
target_link_libraries(${target} PRIVATE OpenSSL::SSL)
