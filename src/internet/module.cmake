# libcurl (OpenSSL flavour) with the system's certificate store.
find_package(CURL 7.85 REQUIRED)
target_link_libraries(${target} PUBLIC CURL::libcurl)
# The parsers that fuzz targets feed keep the build's optimisation where the rest of the module has none
# (the world loads and sessions spend their compile time generating code, not their run time in it).
vantarel_keep_optimized(${CMAKE_CURRENT_SOURCE_DIR}/internet/media_types.cpp
                        ${CMAKE_CURRENT_SOURCE_DIR}/internet/chunk_documents.cpp)
