# The `vantarel` program. Its entry lives in entry/ so that the module's own sources stay a library that
# the tests link.
add_executable(vantarel ${CMAKE_CURRENT_SOURCE_DIR}/app/entry/main.cpp)
target_link_libraries(vantarel PRIVATE vantarel_app vantarel_shell_http vantarel_warnings)
vantarel_program_folder(app/entry vantarel_app vantarel_shell_http)
# The desktop host is a module beside the program, loaded only when a window opens; it calls back into the
# program, which therefore exports its functions.
set_target_properties(vantarel PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(vantarel vantarel_desktop)
# `--test-hooks` exists only in builds made for testing.
if(VANTAREL_TEST_HOOKS)
  target_compile_definitions(vantarel PRIVATE VANTAREL_TEST_HOOKS=1)
endif()
# Outside pages are parsed by the page-reading program, which the program finds beside itself.
add_dependencies(vantarel vantarel-page-reader)
