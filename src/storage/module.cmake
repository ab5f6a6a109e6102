# The migrations are embedded byte for byte: their SHA-384 checksums are compared with the ones each
# database recorded, so the bytes compiled in must be exactly the bytes of the files.
# Included from vantarel_module(), where `target` names the storage library.
file(GLOB storage_migration_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/storage/database/migrations/*.sql)
list(SORT storage_migration_files)

set(storage_migration_arrays "")
set(storage_migration_entries "")
set(storage_migration_index 0)
foreach(sql_file IN LISTS storage_migration_files)
  get_filename_component(file_name ${sql_file} NAME)
  if(NOT file_name MATCHES "^([0-9][0-9][0-9][0-9])_([a-z0-9_]+)\\.sql$")
    message(FATAL_ERROR "migration file name must be NNNN_words.sql: ${file_name}")
  endif()
  math(EXPR migration_version "${CMAKE_MATCH_1}")
  string(REPLACE "_" " " migration_description "${CMAKE_MATCH_2}")
  file(READ ${sql_file} sql_hex HEX)
  string(LENGTH "${sql_hex}" sql_hex_length)
  math(EXPR sql_size "${sql_hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," sql_bytes "${sql_hex}")
  string(APPEND storage_migration_arrays
         "constexpr char migration_${storage_migration_index}[] = {${sql_bytes} 0};\n")
  string(APPEND storage_migration_entries
         "    {${migration_version}, \"${file_name}\", \"${migration_description}\", "
         "std::string_view(migration_${storage_migration_index}, ${sql_size})},\n")
  math(EXPR storage_migration_index "${storage_migration_index} + 1")
endforeach()

set(storage_migrations_source ${CMAKE_CURRENT_BINARY_DIR}/storage/embedded_migrations.cpp)
file(WRITE ${storage_migrations_source}.new
"// Generated from src/storage/database/migrations/*.sql by src/storage/module.cmake. Do not edit.
#include \"storage/database/migrations.hpp\"

namespace vantarel::storage::detail {
namespace {
${storage_migration_arrays}
constexpr EmbeddedMigrationFile files[] = {
${storage_migration_entries}};
}  // namespace

std::span<const EmbeddedMigrationFile> embedded_migration_files() { return files; }

}  // namespace vantarel::storage::detail
")
file(COPY_FILE ${storage_migrations_source}.new ${storage_migrations_source} ONLY_IF_DIFFERENT)
file(REMOVE ${storage_migrations_source}.new)
target_sources(${target} PRIVATE ${storage_migrations_source})

# The preferences row is read into the preference records.
target_link_libraries(${target} PUBLIC vantarel_records_defaults)
# The world view generates the outer-wall faces with the floor-plan records.
target_link_libraries(${target} PUBLIC vantarel_records_commands)
# Placements are tested and free cells searched with the pure grid rules.
target_link_libraries(${target} PUBLIC vantarel_rules)
# The platform's locator hash and file identity of registered sources.
target_link_libraries(${target} PUBLIC vantarel_platform)
