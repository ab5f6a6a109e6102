# The smoke test serves the shell's stand-in page rather than the embedded interface.
target_compile_definitions(${target} PRIVATE VANTAREL_MINIMAL_PAGE_DIR="${PROJECT_SOURCE_DIR}/src/shell/minimal_page")
# A real drag from another program: a small GTK drag source of our own, moved by XTest.
pkg_check_modules(DRAG_TEST REQUIRED IMPORTED_TARGET gtk+-3.0 x11 xtst)
add_executable(vantarel_drag_source_fixture ${CMAKE_CURRENT_SOURCE_DIR}/shell/gtk/fixture/drag_source.cpp)
target_link_libraries(vantarel_drag_source_fixture PRIVATE PkgConfig::DRAG_TEST)
add_dependencies(${target} vantarel_drag_source_fixture)
target_link_libraries(${target} PRIVATE PkgConfig::DRAG_TEST)
target_compile_definitions(${target} PRIVATE
  VANTAREL_DRAG_SOURCE_FIXTURE="$<TARGET_FILE:vantarel_drag_source_fixture>")
# The smoke test streams lent local files through the window's media scheme.
target_link_libraries(${target} PRIVATE vantarel_native)
# The smoke test and the drag from another program run in a window on a virtual display.
set(window_tests "GtkShell.*:GtkDropsUnderX.*")
