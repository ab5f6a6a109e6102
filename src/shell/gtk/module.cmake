# The desktop host: GTK 3, WebKitGTK 4.1 and, for the cursor grab and warps of mouse look, Xlib.
pkg_check_modules(GTK_WEBKIT REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 x11)
target_link_libraries(${target} PUBLIC PkgConfig::GTK_WEBKIT)
# The same objects make the desktop module the program loads when a window opens (shell/desktop_module.hpp);
# the tests link the library. The module links the desktop libraries only: what it calls of ours comes
# from the program, which exports it.
set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_library(vantarel_desktop MODULE $<TARGET_OBJECTS:${target}>)
set_target_properties(vantarel_desktop PROPERTIES OUTPUT_NAME vantarel-desktop PREFIX lib
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(vantarel_desktop PRIVATE PkgConfig::GTK_WEBKIT)
# The page probe, through which a test reads the page of the real program's window, exists only in builds
# made for testing (and opens only under --test-hooks).
if(VANTAREL_TEST_HOOKS)
  target_compile_definitions(${target} PRIVATE VANTAREL_TEST_HOOKS=1)
endif()
