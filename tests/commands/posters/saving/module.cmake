# The image host is the HTTPS test server: Asio over OpenSSL, certificates made at start-up.
find_package(OpenSSL 3 REQUIRED COMPONENTS SSL)
target_link_libraries(${target} PRIVATE OpenSSL::SSL)
