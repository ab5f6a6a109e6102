# The host-choice test finds the program's window on a virtual display through Xlib.
pkg_check_modules(PROGRAM_HOSTS_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(${target} PRIVATE PkgConfig::PROGRAM_HOSTS_X11)
