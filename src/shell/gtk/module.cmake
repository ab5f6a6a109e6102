# The desktop host: GTK 3, WebKitGTK 4.1 and, for the cursor grab and warps of mouse look, Xlib.
pkg_check_modules(GTK_WEBKIT REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 x11)
target_link_libraries(${target} PUBLIC PkgConfig::GTK_WEBKIT)
