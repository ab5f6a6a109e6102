# The `vantarel` program. Its entry lives in entry/ so that the module's own sources stay a library that
# the tests link.
add_executable(vantarel ${CMAKE_CURRENT_SOURCE_DIR}/app/entry/main.cpp)
target_link_libraries(vantarel PRIVATE vantarel_app vantarel_shell_http vantarel_shell_gtk vantarel_warnings)
vantarel_program_folder(app/entry vantarel_app vantarel_shell_http vantarel_shell_gtk)
