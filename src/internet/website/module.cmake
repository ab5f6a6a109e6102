# Poster images of the generated room: raster decoding (gdk-pixbuf, libwebp), Lanczos resampling
# (pixman), PNG encoding (libpng) and SVG rendering (librsvg on cairo).
pkg_check_modules(WEBSITE_IMAGES REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0 libwebp pixman-1 libpng librsvg-2.0 cairo)
target_link_libraries(${target} PRIVATE PkgConfig::WEBSITE_IMAGES)
# End of the poster-image block.
