# The embedded asset table: the asset packer compresses the interface's build output into a generated
# source of this module.
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)

add_executable(vantarel_asset_packer ${CMAKE_CURRENT_SOURCE_DIR}/shell/asset_packer/main.cpp
                                     ${CMAKE_CURRENT_SOURCE_DIR}/shell/asset_packing.cpp)
target_include_directories(vantarel_asset_packer PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vantarel_asset_packer PRIVATE vantarel_util PkgConfig::BROTLI vantarel_warnings)

# The interface's build output is what the program embeds: the build runs the interface's own build
# (npm ci first when its packages are missing) whenever the output is missing or older than its sources.
# Without npm, a current output is taken as it is, and a missing or older one stops the configuration.
# Only a test names the stand-in page (src/shell/minimal_page).
include(${PROJECT_SOURCE_DIR}/cmake/interface.cmake)
set(VANTAREL_INTERFACE_DIR ${PROJECT_SOURCE_DIR}/frontend CACHE PATH "The interface's folder, built into dist/")
find_program(VANTAREL_NPM npm)
set(_vantarel_asset_dir ${VANTAREL_INTERFACE_DIR}/dist)
if(VANTAREL_NPM AND EXISTS ${VANTAREL_NPM})
  # Runs at every build and rebuilds only when needed; as a byproduct, index.html is checked again after it.
  add_custom_target(vantarel_interface
    COMMAND ${CMAKE_COMMAND} -DINTERFACE_DIR=${VANTAREL_INTERFACE_DIR} -DNPM=${VANTAREL_NPM}
            -P ${PROJECT_SOURCE_DIR}/cmake/interface.cmake
    BYPRODUCTS ${_vantarel_asset_dir}/index.html
    USES_TERMINAL
    VERBATIM)
else()
  vantarel_interface_staleness(${VANTAREL_INTERFACE_DIR} _vantarel_interface_stale)
  if(_vantarel_interface_stale)
    message(FATAL_ERROR "The interface is not built (${_vantarel_interface_stale}) and npm was not found to "
                        "build it. Install Node.js and npm, or build it yourself:\n"
                        "  cd ${VANTAREL_INTERFACE_DIR} && npm ci && npm run build\n"
                        "then configure again.")
  endif()
  # A change to the interface configures again, which then stops with the message above.
  vantarel_interface_sources(${VANTAREL_INTERFACE_DIR} _vantarel_interface_sources)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_vantarel_interface_sources})
endif()
set(_vantarel_asset_source ${CMAKE_CURRENT_BINARY_DIR}/shell/generated/embedded_assets.cpp)
add_custom_command(
  OUTPUT ${_vantarel_asset_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/shell/generated
  COMMAND vantarel_asset_packer ${_vantarel_asset_dir} ${_vantarel_asset_source}
  DEPENDS vantarel_asset_packer ${_vantarel_asset_dir}/index.html
  COMMENT "Packing the interface's assets from ${_vantarel_asset_dir}"
  VERBATIM)
# The table is a library of its own, so that packing it waits for the packer only, not for the modules
# the shell links. The compressed bytes are long string literals by design.
add_library(vantarel_embedded_assets STATIC ${_vantarel_asset_source})
target_include_directories(vantarel_embedded_assets PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(vantarel_embedded_assets PRIVATE -Wno-overlength-strings)
target_link_libraries(${target} PUBLIC vantarel_embedded_assets PkgConfig::BROTLI)
