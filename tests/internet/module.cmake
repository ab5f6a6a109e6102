# The HTTPS test server.
target_link_libraries(${target} PRIVATE vantarel_test_https_server)
