# Password verifiers and door answers are derived with Argon2id.
pkg_check_modules(ARGON2 REQUIRED IMPORTED_TARGET libargon2)
target_link_libraries(${target} PUBLIC PkgConfig::ARGON2)
