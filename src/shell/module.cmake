# The embedded asset table: the asset packer compresses the interface's build output into a generated
# source of this module. Until the interface is built, a minimal page stands in for it.
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)

add_executable(vantarel_asset_packer ${CMAKE_CURRENT_SOURCE_DIR}/shell/asset_packer/main.cpp
                                     ${CMAKE_CURRENT_SOURCE_DIR}/shell/asset_packing.cpp)
target_include_directories(vantarel_asset_packer PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vantarel_asset_packer PRIVATE vantarel_util PkgConfig::BROTLI vantarel_warnings)

if(EXISTS ${PROJECT_SOURCE_DIR}/frontend/dist/index.html)
  set(_vantarel_asset_default ${PROJECT_SOURCE_DIR}/frontend/dist)
else()
  set(_vantarel_asset_default ${CMAKE_CURRENT_SOURCE_DIR}/shell/minimal_page)
endif()
set(VANTAREL_ASSET_DIR "" CACHE PATH "Folder whose files become the embedded assets (default: frontend/dist when built)")
if(VANTAREL_ASSET_DIR)
  set(_vantarel_asset_dir ${VANTAREL_ASSET_DIR})
else()
  set(_vantarel_asset_dir ${_vantarel_asset_default})
endif()

file(GLOB_RECURSE _vantarel_asset_files CONFIGURE_DEPENDS ${_vantarel_asset_dir}/*)
# Watched even while the minimal page stands in: a build folder configured before the interface was built
# picks the interface up (and every later build of it) at its next build.
file(GLOB_RECURSE _vantarel_interface_build CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/frontend/dist/*)
set(_vantarel_asset_source ${CMAKE_CURRENT_BINARY_DIR}/shell/generated/embedded_assets.cpp)
add_custom_command(
  OUTPUT ${_vantarel_asset_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/shell/generated
  COMMAND vantarel_asset_packer ${_vantarel_asset_dir} ${_vantarel_asset_source}
  DEPENDS vantarel_asset_packer ${_vantarel_asset_files}
  COMMENT "Packing the interface's assets from ${_vantarel_asset_dir}"
  VERBATIM)
# The compressed bytes are long string literals by design.
set_source_files_properties(${_vantarel_asset_source} PROPERTIES COMPILE_OPTIONS -Wno-overlength-strings)
target_sources(${target} PRIVATE ${_vantarel_asset_source})
target_link_libraries(${target} PUBLIC PkgConfig::BROTLI)
