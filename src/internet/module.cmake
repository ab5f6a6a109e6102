# libcurl (OpenSSL flavour) with the system's certificate store.
find_package(CURL 7.85 REQUIRED)
target_link_libraries(${target} PUBLIC CURL::libcurl)
