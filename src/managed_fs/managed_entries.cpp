/*
 * Creates folders and files below the managed root, undoes such creations, and works out numbered
 * names. Each creation opens the root and the parent, makes the entry under a name that must be
 * free, notes its identity, and ends in a shared step that flushes the folder and resolves the
 * entry again, or removes it on failure. Files with content take a detour through a staging
 * folder, while empty ones are made in place. The name functions build on one strict counter
 * parser, and the creating functions share the "(n)" form with the proposals for copies.
 */
#include "managed_fs/managed_entries.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "managed_fs/managed_disk_steps.hpp"
#include "managed_fs/managed_handles.hpp"
#include "managed_fs/managed_paths.hpp"
#include "managed_fs/managed_staging.hpp"
#include "managed_fs/os_failure.hpp"
#include "platform/file_calls.hpp"
#include "util/unicode.hpp"

namespace vantarel::managed_fs {
namespace {

namespace fs = std::filesystem;
using managed_steps::EntryIdentity;

// O_EXCL turns a taken name into EEXIST instead of opening what is there; the callers rely on that
// to tell a collision from other failures.
constexpr int kNewFileFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// A number of 1 to 9999 written in ASCII digits without a leading zero.
std::optional<std::uint32_t> parse_counter(std::string_view digits, std::uint64_t limit) {
    // Refusing a leading zero also refuses "0" itself, so a parsed counter is at least 1.
    if (digits.empty() || digits.front() == '0') return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after every digit, so a long run of digits cannot overflow: with limit 9999,
        // "10000" is refused at its fifth digit. The limit must fit 32 bits for the cast below to
        // keep the value.
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// There is no space before the bracket, unlike in a copy suffix: "NewFile", 3 and ".md" give
// "NewFile(3).md".
std::string numbered(std::string_view prefix, std::uint32_t counter, std::string_view rest) {
    std::string name(prefix);
    name.append("(").append(std::to_string(counter)).append(")").append(rest);
    return name;
}

// What a step made: kept until the gate has accepted it, removed again when the step fails.
struct MadeEntry {
    // Holds the handle of the parent folder, so an undo acts in the folder the entry was made in.
    ManagedChild place;
    // Read from the entry itself after it was made; a different entry that later takes the name
    // does not match and is left alone.
    EntryIdentity identity;
    bool is_folder = false;
};

// The last part of every creation: the folder's new name flushed, then the new entry resolved through
// the gate again. On a failure of either the entry is taken away again (only while it is still the
// one made); when that fails too the entry stays and UndoRestoreFailed is answered.
Result<fs::path> settle(const ManagedRootHandle& root, const MadeEntry& made) {
    // The original error is answered only once the removal has succeeded; otherwise the caller
    // must learn that something was left behind.
    const auto undo_and_fail = [&](CoreError error) -> Result<fs::path> {
        if (!managed_steps::remove_if_same(made.place, made.identity, made.is_folder))
            return fail(ErrorKind::UndoRestoreFailed);
        return Unexpected(std::move(error));
    };
    if (auto flushed = managed_steps::flush_folder(made.place.folder_handle, made.place.folder); !flushed)
        return undo_and_fail(std::move(flushed).error());
    auto entry = open_managed_entry(root, made.place.path(), false);
    if (!entry) return undo_and_fail(std::move(entry).error());
    return std::move(entry->path);
}

// Flushes a new empty file made under its own name (nothing in it can be half-written); a file that
// cannot be flushed is removed by the same step.
Result<void> flush_new_empty_file(platform::FileHandle& file, const MadeEntry& made) {
    int error = 0;
    // errno is copied at once, because closing the file and removing it can overwrite it.
    if (platform::flush_file(file.get(), made.place.name.c_str()) != 0) error = errno;
    file.reset();
    if (error == 0) return {};
    if (!managed_steps::remove_if_same(made.place, made.identity, false)) return fail(ErrorKind::UndoRestoreFailed);
    return os_failure(error);
}

// The name a new file's content is written under in its staging folder.
constexpr const char* kStagedFile = "file";

// Writes and flushes the new file in `staging`, giving its identity; the staging folder's clean-up
// takes it away when anything fails.
Result<EntryIdentity> write_staged_file(const StagingFolder& staging, std::string_view content) {
    platform::FileHandle file(platform::open_entry_at(staging.fd(), kStagedFile, kNewFileFlags, 0666));
    if (!file.valid()) return os_failure(errno);
    // A rename keeps device and inode, so the identity read here still fits the file after it is
    // published under its final name.
    const EntryIdentity identity = VANTAREL_TRY(managed_steps::identity_of(file.get()));
    if (platform::write_all_to(file.get(), content.data(), content.size(), kStagedFile) != 0 ||
        platform::flush_file(file.get(), kStagedFile) != 0)
        return os_failure(errno);
    return identity;
}

// The counters `prefix` already uses in the folder, whatever follows ")".
Result<std::set<std::uint32_t>> used_counters(int folder, std::string_view prefix) {
    std::set<std::uint32_t> used;
    for (const std::string& name : VANTAREL_TRY(managed_steps::list_names(folder))) {
        // Names that are not valid UTF-8 contribute no counter; the functions that use this set
        // still meet such entries when they create or look up a name.
        if (!util::is_valid_utf8(name)) continue;
        // "NewFile(2).md" and "NewFile(2).txt" both yield 2 and take one place in the set.
        if (const auto parsed = parse_numbered_name(name, prefix)) used.insert(parsed->counter);
    }
    return used;
}

}  // namespace

Result<fs::path> create_managed_folder_on_disk(const fs::path& managed_root, const fs::path& parent,
                                               std::string_view name) {
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    ManagedChild place = VANTAREL_TRY(open_managed_child(root, parent, name));
    VANTAREL_TRY(ensure_child_absent(place));
    if (platform::make_folder_at(place.folder_handle.get(), place.name.c_str(), 0777) != 0) {
        // A name taken since the check is the same answer as one taken before it.
        if (errno == EEXIST) return fail(ErrorKind::ManagedDestinationExists);
        return os_failure(errno);
    }
    // O_NOFOLLOW keeps the handle on the name itself, so a symbolic link there would not lead to
    // the identity of its target.
    platform::FileHandle made(::openat(place.folder_handle.get(), place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!made.valid()) return os_failure(errno);
    const EntryIdentity identity = VANTAREL_TRY(managed_steps::identity_of(made.get()));
    return settle(root, MadeEntry{std::move(place), identity, true});
}

Result<fs::path> create_managed_file_on_disk(const fs::path& managed_root, const fs::path& parent,
                                             std::string_view name, std::string_view content) {
    // Content of exactly the limit is accepted. The check comes before any disk access, so an
    // oversized request changes nothing.
    if (content.size() > kMaxNewManagedFileBytes) return fail(ErrorKind::ManagedFileTooLarge);
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    ManagedChild place = VANTAREL_TRY(open_managed_child(root, parent, name));
    VANTAREL_TRY(ensure_child_absent(place));
    // With no content there is nothing to half-write, so the exclusive create under the final name
    // is enough and staging is skipped.
    if (content.empty()) {
        platform::FileHandle file(
            platform::open_entry_at(place.folder_handle.get(), place.name.c_str(), kNewFileFlags, 0666));
        if (!file.valid()) {
            if (errno == EEXIST) return fail(ErrorKind::ManagedDestinationExists);
            return os_failure(errno);
        }
        // The identity is read from the open file, so it does not depend on the place that the
        // same initializer moves from.
        MadeEntry made{std::move(place), VANTAREL_TRY(managed_steps::identity_of(file.get())), false};
        VANTAREL_TRY(flush_new_empty_file(file, made));
        return settle(root, made);
    }
    // Content is written whole in staging first and then renamed into place without replacing anything, so that
    // a process killed on the way never leaves part of the content under the new name; the staging
    // folder it leaves is removed at the next start.
    StagingFolder staging = VANTAREL_TRY(StagingFolder::create(managed_root));
    // The work sits in a lambda so that each early return inside it still reaches end_with below,
    // with the staging folder alive until then.
    auto finish = [&]() -> Result<fs::path> {
        const EntryIdentity identity = VANTAREL_TRY(write_staged_file(staging, content));
        const platform::FileHandle folder(
            ::openat(place.folder_handle.get(), ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid()) return os_failure(errno);
        VANTAREL_TRY(staging.publish(kStagedFile, folder.get(), [&](unsigned n) -> Result<std::string> {
            // Only attempt 0 offers a name. A further attempt is refused, because the caller asked
            // for this exact name and not for a numbered variant.
            if (n > 0) return fail(ErrorKind::ManagedDestinationExists);
            return place.name;
        }));
        return settle(root, MadeEntry{std::move(place), identity, false});
    };
    return staging.end_with(finish());
}

// The creation itself is the test for a free name: with (1) and (2) taken, two attempts end in
// EEXIST and the third makes (3). There is no listing, so a folder that appears meanwhile merely
// costs one more round.
Result<fs::path> create_numbered_managed_folder(const fs::path& managed_root, const fs::path& parent,
                                                std::string_view prefix) {
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    ManagedEntry folder = VANTAREL_TRY(open_managed_directory(root, parent));
    for (std::uint32_t counter = 1; counter <= kLastNameCounter; ++counter) {
        const std::string name = numbered(prefix, counter, "");
        // Called for its refusal alone; a name that cannot be joined below the root ends the
        // search before anything is made.
        VANTAREL_TRY(join_managed_child(root.path, folder.path, name));
        if (platform::make_folder_at(folder.handle.get(), name.c_str(), 0777) != 0) {
            if (errno == EEXIST) continue;
            return os_failure(errno);
        }
        platform::FileHandle made(::openat(folder.handle.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!made.valid()) return os_failure(errno);
        const EntryIdentity identity = VANTAREL_TRY(managed_steps::identity_of(made.get()));
        // The folder handle is moved out only on the way to returning, so no later round of the
        // loop can use an emptied handle.
        return settle(root, MadeEntry{ManagedChild{folder.path, std::move(folder.handle), name}, identity, true});
    }
    return fail(ErrorKind::ManagedDestinationExists);
}

Result<fs::path> create_numbered_managed_file(const fs::path& managed_root, const fs::path& parent,
                                              std::string_view prefix, std::string_view extension) {
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    ManagedEntry folder = VANTAREL_TRY(open_managed_directory(root, parent));
    // Exclusive creation sees only the full name, so counters used with other extensions must be
    // read first. With "NewFile(1).txt" present, a request for "md" skips 1 and makes
    // "NewFile(2).md".
    const std::set<std::uint32_t> used = VANTAREL_TRY(used_counters(folder.handle.get(), prefix));
    const std::string rest = extension.empty() ? std::string() : "." + std::string(extension);
    for (std::uint32_t counter = 1; counter <= kLastNameCounter; ++counter) {
        if (used.contains(counter)) continue;
        const std::string name = numbered(prefix, counter, rest);
        VANTAREL_TRY(join_managed_child(root.path, folder.path, name));
        platform::FileHandle file(platform::open_entry_at(folder.handle.get(), name.c_str(), kNewFileFlags, 0666));
        if (!file.valid()) {
            // The listing can be out of date by now, or have skipped a name; a collision moves on
            // to the next counter.
            if (errno == EEXIST) continue;
            return os_failure(errno);
        }
        MadeEntry made{ManagedChild{folder.path, std::move(folder.handle), name},
                       VANTAREL_TRY(managed_steps::identity_of(file.get())), false};
        VANTAREL_TRY(flush_new_empty_file(file, made));
        return settle(root, made);
    }
    return fail(ErrorKind::ManagedDestinationExists);
}

Result<void> rollback_created_managed_file(const fs::path& managed_root, const fs::path& path) {
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    const ManagedEntry entry = VANTAREL_TRY(open_managed_entry(root, path, false));
    struct stat info {};
    if (::fstat(entry.handle.get(), &info) != 0) return os_failure(errno);
    // The type and size come from the opened entry, and the same data supplies the identity for
    // the removal. A file that has gained content since its creation is refused, so that content
    // is not lost.
    if (!S_ISREG(info.st_mode) || info.st_size != 0) return fail(ErrorKind::ManagedRollbackUnsafe);
    const ManagedChild place = VANTAREL_TRY(open_managed_parent(root, entry));
    return managed_steps::remove_if_same(place, EntryIdentity{info.st_dev, info.st_ino}, false);
}

Result<void> rollback_created_managed_folder(const fs::path& managed_root, const fs::path& path) {
    // This refuses a folder with contents early. The removal below also works only on an empty
    // folder, so an entry added in between makes it fail instead of being deleted.
    const fs::path folder = VANTAREL_TRY(resolve_empty_managed_directory(managed_root, path));
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    const ManagedEntry entry = VANTAREL_TRY(open_managed_entry(root, folder, false));
    const ManagedChild place = VANTAREL_TRY(open_managed_parent(root, entry));
    return managed_steps::remove_if_same(place, VANTAREL_TRY(managed_steps::identity_of(entry.handle.get())), true);
}

// With prefix "NewFile", "NewFile(12).tar.gz" gives counter 12 and rest ".tar.gz", while
// "NewFile(12)x" and "NewFile()" give nothing.
std::optional<NumberedName> parse_numbered_name(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    if (name.empty() || name.front() != '(') return std::nullopt;
    const std::size_t close = name.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    // The digits lie between the bracket at position 0 and the first ")": for "(12)" that one is
    // at 3, so two characters are taken from position 1.
    const auto counter = parse_counter(name.substr(1, close - 1), kLastNameCounter);
    if (!counter) return std::nullopt;
    const std::string_view rest = name.substr(close + 1);
    if (!rest.empty() && rest.front() != '.') return std::nullopt;
    return NumberedName{*counter, std::string(rest)};
}

// Takes off one suffix at most: "a (2) (3)" becomes "a (2)". A text that is nothing but a suffix,
// such as " (2)", becomes empty, so callers must check what they build from it. The result is a
// view into the argument and must not outlive its characters.
std::string_view split_copy_suffix(std::string_view text) {
    if (text.empty() || text.back() != ')') return text;
    const std::string_view inner = text.substr(0, text.size() - 1);
    const std::size_t open = inner.rfind(" (");
    if (open == std::string_view::npos) return text;
    // The limit is wider than that of the numbered names, so "a (10000)" loses its suffix too.
    if (!parse_counter(inner.substr(open + 2), 0xFFFF'FFFFull)) return text;
    return text.substr(0, open);
}

// "a.tar.gz" gives "gz" and ".profile" gives nothing. "notes." gives an empty extension, which
// differs from having none: the callers still have a dot to cut off.
std::optional<std::string_view> file_extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

Result<std::string> numbered_name_candidate(std::string_view name, std::uint32_t counter, bool is_file) {
    const std::string suffix = " (" + std::to_string(counter) + ")";
    std::string candidate;
    if (is_file) {
        const auto extension = file_extension(name);
        // The extra 1 is the dot. For "report (2).md" and counter 3 the stem is "report (2)", its
        // suffix is dropped, and the candidate becomes "report (3).md".
        const std::string_view stem = extension ? name.substr(0, name.size() - extension->size() - 1) : name;
        if (stem.empty() || !util::is_valid_utf8(stem)) return fail(ErrorKind::InvalidManagedName);
        candidate = std::string(split_copy_suffix(stem)) + suffix;
        // An empty or unreadable extension is dropped together with its dot, so "notes." with
        // counter 1 becomes "notes (1)".
        if (extension && !extension->empty() && util::is_valid_utf8(*extension))
            candidate.append(".").append(*extension);
    } else {
        // A dot in a folder name starts no extension: "v1.2" with counter 1 becomes "v1.2 (1)".
        candidate = std::string(split_copy_suffix(name)) + suffix;
    }
    if (!validate_managed_name(candidate)) return fail(ErrorKind::InvalidManagedName);
    return candidate;
}

namespace {

// A new-entry name carries on its own numbering: the prefix, what follows the ")" and the counter.
struct NewEntryFamily {
    // A view is enough because it is set only from string literals; the suffix is put together at
    // run time and must be owned.
    std::string_view prefix;
    std::string suffix;
    std::uint32_t counter = 0;
};

std::optional<NewEntryFamily> new_entry_family(std::string_view name, bool is_file) {
    if (!is_file) {
        // "NewFolder(3) (2)" is cut to "NewFolder(3)" and carries on from 3, the copy number being
        // ignored.
        const auto parsed = parse_numbered_name(split_copy_suffix(name), "NewFolder");
        if (parsed && parsed->rest.empty()) return NewEntryFamily{"NewFolder", "", parsed->counter};
        return std::nullopt;
    }
    // Matches names without a copy suffix, such as "NewFile(3).md". In "NewFile(3) (2).md" the
    // bracket is followed by a space, so the name falls through to the steps below, which cut off
    // extension and suffix and arrive at counter 3 and ".md".
    if (auto parsed = parse_numbered_name(name, "NewFile"))
        return NewEntryFamily{"NewFile", parsed->rest, parsed->counter};
    const auto extension = file_extension(name);
    if (!extension || !util::is_valid_utf8(*extension)) return std::nullopt;
    const std::string_view stem = name.substr(0, name.size() - extension->size() - 1);
    if (!util::is_valid_utf8(stem)) return std::nullopt;
    const auto parsed = parse_numbered_name(split_copy_suffix(stem), "NewFile");
    if (parsed && parsed->rest.empty())
        return NewEntryFamily{"NewFile", "." + std::string(*extension), parsed->counter};
    return std::nullopt;
}

}  // namespace

Result<std::string> next_numbered_name(int folder, std::string_view name, bool is_file) {
    // Only a name that surely is not taken is proposed; one that cannot be read counts as taken.
    const auto free = [&](const std::string& candidate) {
        struct stat info {};
        // Links are not followed, so a dangling link still holds its name.
        return ::fstatat(folder, candidate.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    };
    if (const auto family = new_entry_family(name, is_file)) {
        const std::set<std::uint32_t> used = VANTAREL_TRY(used_counters(folder, family->prefix));
        // Starts above the name's own counter and leaves lower gaps unfilled: a copy of
        // "NewFile(3).md" beside 3 and 4 becomes "NewFile(5).md", even when 1 is unused.
        for (std::uint32_t counter = family->counter + 1; counter <= kLastNameCounter; ++counter) {
            if (used.contains(counter)) continue;
            const std::string candidate = numbered(family->prefix, counter, family->suffix);
            if (!validate_managed_name(candidate)) return fail(ErrorKind::InvalidManagedName);
            if (free(candidate)) return candidate;
        }
        return fail(ErrorKind::ManagedDestinationExists);
    }
    for (std::uint32_t counter = 1; counter <= kLastNameCounter; ++counter) {
        // The name's own copy number plays no part: for "report (7).md" the first proposal is
        // "report (1).md". A candidate the name rules refuse ends the search at once.
        std::string candidate = VANTAREL_TRY(numbered_name_candidate(name, counter, is_file));
        if (free(candidate)) return candidate;
    }
    return fail(ErrorKind::ManagedDestinationExists);
}

}  // namespace vantarel::managed_fs
