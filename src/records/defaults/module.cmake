# The embedded default-world template archive: a host tool packs template/ into a ZIP at build time and
# writes a source file holding its bytes, which becomes part of this library.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

add_executable(vantarel_make_template_archive ${CMAKE_CURRENT_LIST_DIR}/tools/make_template_archive.cpp)
target_link_libraries(vantarel_make_template_archive PRIVATE PkgConfig::LIBZIP vantarel_warnings)

set(template_dir ${CMAKE_CURRENT_LIST_DIR}/template)
set(template_zip ${CMAKE_CURRENT_BINARY_DIR}/default-world-template.zip)
set(template_cpp ${CMAKE_CURRENT_BINARY_DIR}/default_world_template_archive.cpp)
file(GLOB_RECURSE template_files CONFIGURE_DEPENDS ${template_dir}/*)

add_custom_command(
  OUTPUT ${template_zip} ${template_cpp}
  COMMAND vantarel_make_template_archive ${template_dir} ${template_zip} ${template_cpp}
  DEPENDS vantarel_make_template_archive ${template_files}
  COMMENT "Packing the default-world template archive"
  VERBATIM)

target_sources(${target} PRIVATE ${template_cpp})
