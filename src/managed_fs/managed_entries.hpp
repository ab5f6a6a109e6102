#pragma once
// Bringing new folders and files into existence below the managed root, taking them away again while
// they are still exactly what was made, and the arithmetic of numbered names. Every step acts on the
// handle of the folder it changes; a new entry is flushed, its folder too, and it is resolved through
// the gate again before its canonical path is returned.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"

namespace vantarel::managed_fs {

// The largest content a new simple file may have.
inline constexpr std::size_t kMaxNewManagedFileBytes = 262'144;
// The last counter of a numbered name.
inline constexpr std::uint32_t kLastNameCounter = 9999;

// One folder `name` in the managed folder `parent` (the root allowed). ManagedDestinationExists when
// anything holds the name, also when it appears during the step.
Result<std::filesystem::path> create_managed_folder_on_disk(const std::filesystem::path& managed_root,
                                                            const std::filesystem::path& parent, std::string_view name);

// A new file `name` in `parent` holding `content` (at most 256 KiB, else ManagedFileTooLarge before
// anything else). Content is written whole and flushed in a staging folder and renamed into place
// without replacing anything, so that the name never shows part of it, even after a crash; an empty
// file is made under its name at once.
Result<std::filesystem::path> create_managed_file_on_disk(const std::filesystem::path& managed_root,
                                                          const std::filesystem::path& parent, std::string_view name,
                                                          std::string_view content);

// A new folder "<prefix>(n)" in `parent` with the first n from 1 to 9999 whose creation is not refused
// as existing; none left: ManagedDestinationExists.
Result<std::filesystem::path> create_numbered_managed_folder(const std::filesystem::path& managed_root,
                                                             const std::filesystem::path& parent,
                                                             std::string_view prefix);

// A new empty file "<prefix>(n).<extension>" (no "." when the extension is empty), n the first counter
// from 1 to 9999 that no entry "<prefix>(n)" or "<prefix>(n).…" of `parent` uses; none left:
// ManagedDestinationExists.
Result<std::filesystem::path> create_numbered_managed_file(const std::filesystem::path& managed_root,
                                                           const std::filesystem::path& parent, std::string_view prefix,
                                                           std::string_view extension);

// Removes a file a failing command created, only while it is still an empty regular file
// (ManagedRollbackUnsafe otherwise).
Result<void> rollback_created_managed_file(const std::filesystem::path& managed_root,
                                           const std::filesystem::path& path);
// Removes a folder a failing command created, only while it is an empty folder other than the root.
Result<void> rollback_created_managed_folder(const std::filesystem::path& managed_root,
                                             const std::filesystem::path& path);

// ---- Numbered names ---------------------------------------------------------------------------------

struct NumberedName {
    std::uint32_t counter = 0;
    std::string rest;  // after ")": empty or beginning with "."
};

// `name` as "<prefix>(n)" followed by nothing or by text beginning with ".", n from 1 to 9999 written
// without leading zeros; prefix and letter case exact.
std::optional<NumberedName> parse_numbered_name(std::string_view name, std::string_view prefix);

// `text` without a trailing " (n)" copy suffix (n one or more digits, no leading zero, fits 32 bits).
std::string_view split_copy_suffix(std::string_view text);

// The copy name of `name` with `counter`: "<base> (n).<extension>" for a file with an extension,
// "<base> (n)" otherwise, the base without its own copy suffix. InvalidManagedName when the stem is not
// text or the candidate breaks the name rules.
Result<std::string> numbered_name_candidate(std::string_view name, std::uint32_t counter, bool is_file);

// The name a copy of `name` takes in the open folder `folder`: "NewFile(n)…" and "NewFolder(n)" (also
// with a copy suffix, "NewFile(3) (2).md") carry on their numbering above their own counter, past every
// counter the folder uses; any other name takes numbered_name_candidate with the first counter from 1
// whose name is free. Only proposed: the caller creates the entry and checks it again.
// ManagedDestinationExists past 9999; InvalidManagedName for a candidate the rules refuse; Io when the
// used counters cannot be read.
Result<std::string> next_numbered_name(int folder, std::string_view name, bool is_file);

// The extension of a file name: the text after its last ".", unless that "." is the first character.
std::optional<std::string_view> file_extension(std::string_view name);

}  // namespace vantarel::managed_fs
