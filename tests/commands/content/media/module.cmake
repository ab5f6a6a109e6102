# Commands are tested through the dispatcher with the program's own command table.
target_link_libraries(${target} PRIVATE vantarel_commands)
