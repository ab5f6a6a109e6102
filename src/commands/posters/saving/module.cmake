# The still image of a video poster is fetched over TLS; the chosen program's path is read as the
# source pickers read theirs.
find_package(OpenSSL 3 REQUIRED COMPONENTS SSL)
target_link_libraries(${target} PUBLIC OpenSSL::SSL vantarel_commands_boxes_sources)
