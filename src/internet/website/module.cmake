# Page reading: the HTML5 tree builder, used only inside the page-reading program, which the parent
# runs for every parse of an outside page.
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET gumbo)
