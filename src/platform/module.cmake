# The file-system fault seam is live only in builds made for testing.
if(VANTAREL_TEST_HOOKS)
  target_compile_definitions(${target} PRIVATE VANTAREL_TEST_HOOKS=1)
endif()
# The program-window portal's window system: Xlib, XRes (the process of a window), Composite (window
# contents off screen).
pkg_check_modules(PORTAL_X11 REQUIRED IMPORTED_TARGET x11 xres xcomposite)
target_link_libraries(${target} PRIVATE PkgConfig::PORTAL_X11)
