# The chosen program's path is read as the source pickers read theirs.
target_link_libraries(${target} PUBLIC vantarel_commands_boxes_sources)
