# The host-choice test finds the program's window on a virtual display through Xlib; the desktop flows
# drive the window through XTest and save its screenshots through cairo.
pkg_check_modules(PROGRAM_HOSTS_X11 REQUIRED IMPORTED_TARGET x11 xtst cairo)
target_link_libraries(${target} PRIVATE PkgConfig::PROGRAM_HOSTS_X11)
# The public-world flow serves its world from the HTTPS test server, zipped by the tests' raw ZIP writer
# (zlib).
find_package(ZLIB REQUIRED)
target_link_libraries(${target} PRIVATE vantarel_test_https_server ZLIB::ZLIB)
# The reading flows type into GTK's file dialog and quick search and press Enter on what they show, after
# fixed pauses that beside the other suites on a busy machine have not always been enough: they run alone,
# as the keyboard flows do, which type into quick search, dialogs and cards.
set(serial_tests "DesktopReading.*:DesktopKeys.*")
# The other flows and the host choice walk a window on a virtual display too, beside each other.
set(window_tests "DesktopRoom.*:DesktopWindow.*:ProgramHosts.*")
# A flow waits for each state up to the one state budget (kStateWait, two minutes), so on a loaded machine a
# flow may take longer than the default five minutes in all without anything being wrong.
set(test_properties TIMEOUT 900)
