find_package(PNG REQUIRED)
target_link_libraries(${target} PRIVATE PNG::PNG)
# The windows of a docked program under a virtual display: a small X client of our own, and xterm.
pkg_check_modules(PORTAL_TEST_X11 REQUIRED IMPORTED_TARGET x11)
add_executable(vantarel_portal_fixture_client ${CMAKE_CURRENT_SOURCE_DIR}/native/portal/fixture/portal_fixture_client.cpp)
target_link_libraries(vantarel_portal_fixture_client PRIVATE PkgConfig::PORTAL_TEST_X11)
add_dependencies(${target} vantarel_portal_fixture_client)
target_link_libraries(${target} PRIVATE PkgConfig::PORTAL_TEST_X11)
target_compile_definitions(${target} PRIVATE
  VANTAREL_PORTAL_FIXTURE_CLIENT="$<TARGET_FILE:vantarel_portal_fixture_client>")
# Window managers under a virtual display answer in time only on a machine not busy with the suites: the
# tests with a display (each its own Xvfb, xterm and small clients, drawing next to nothing) run with the
# desktop flows, beside them and each other; the registry and preview tests need no display and run beside
# the others.
set(display_tests "WindowManager/PortalX11Test.*")
