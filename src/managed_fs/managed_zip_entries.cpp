/*
 * Turns the entry list of a ZIP archive into a checked extraction plan without unpacking any data.
 * open_zip_for_reading opens the archive through the library and also scans the central directory
 * itself, because the library hands out names as C strings, where a NUL would hide the rest.
 * inspect_zip_entries needs both halves of that OpenZip: it looks up the NUL flags by entry index,
 * validates names, refuses collisions and adds up declared sizes. The last two functions work on
 * names alone: one derives a target folder name from the archive's, the other removes a redundant
 * outer folder from a finished plan.
 */
#include "managed_fs/managed_zip_entries.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>

#include "managed_fs/managed_entries.hpp"
#include "managed_fs/managed_entry_properties.hpp"
#include "managed_fs/managed_paths.hpp"
#include "util/text_case.hpp"
#include "util/unicode.hpp"

namespace vantarel::managed_fs {
namespace {

// Signatures as little_endian returns them: the bytes 50 4b 05 06 in the file read as 0x06054b50.
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kZip64EndLocator = 0x07064b50;
constexpr std::uint32_t kZip64EndOfDirectory = 0x06064b50;
constexpr std::uint32_t kDirectoryHeader = 0x02014b50;

Unexpected<CoreError> invalid() { return fail(ErrorKind::InvalidManagedArchive); }

// Starts at the last byte, the most significant one: 34 12 with count 2 gives 0x1234. `count` may
// be at most 8.
std::uint64_t little_endian(const std::uint8_t* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// Fills `out` completely or fails; reaching the end of the file early is a failure. pread leaves
// the file offset alone, which matters because the library's duplicate descriptor shares it.
bool read_at(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Sequential reads through a buffer, for walking the central directory.
class BufferedReader {
public:
    // `end` is the directory's declared end: a record running past it fails, even if the file has
    // more bytes there. The caller makes sure that `end` is not below `offset`.
    BufferedReader(int fd, std::uint64_t offset, std::uint64_t end) : fd_(fd), offset_(offset), end_(end) {}

    bool read(std::uint8_t* out, std::size_t size) {
        while (size > 0) {
            if (position_ == filled_ && !refill()) return false;
            // A record may straddle two fills: with 10 bytes left in the buffer, a 46-byte header
            // takes those, refills and takes the other 36.
            const std::size_t n = std::min(size, filled_ - position_);
            std::copy_n(buffer_.data() + position_, n, out);
            position_ += n;
            out += n;
            size -= n;
        }
        return true;
    }

    bool skip(std::size_t size) {
        std::uint8_t scratch[256];
        while (size > 0) {
            const std::size_t n = std::min(size, sizeof scratch);
            if (!read(scratch, n)) return false;
            size -= n;
        }
        return true;
    }

private:
    bool refill() {
        if (offset_ >= end_) return false;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), end_ - offset_));
        if (!read_at(fd_, offset_, buffer_.data(), n)) return false;
        offset_ += n;
        filled_ = n;
        position_ = 0;
        return true;
    }

    int fd_;
    std::uint64_t offset_;
    std::uint64_t end_;
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(1 << 20);
    std::size_t filled_ = 0;
    std::size_t position_ = 0;
};

// The stored names' NUL flags, read from the central directory itself.
Expected<std::vector<bool>, bool> scan_stored_names(int fd, std::uint64_t expected_entries) {
    struct stat st {};
    // 22 bytes is the end record without a comment, the least any archive has.
    if (::fstat(fd, &st) != 0 || st.st_size < 22) return Unexpected(false);
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    // End record, longest possible comment and the 20-byte Zip64 locator before it: one read
    // covers every place they can be.
    const std::uint64_t tail_size = std::min<std::uint64_t>(size, 22 + 65'535 + 20);
    std::vector<std::uint8_t> tail(tail_size);
    if (!read_at(fd, size - tail_size, tail.data(), tail.size())) return Unexpected(false);
    std::size_t end_record = tail.size();
    // Searches backwards for a record whose comment reaches exactly to the end of the file, so
    // signature bytes alone do not match. In a tail of 100 bytes the first position tried is 78,
    // which fits a comment of length 0.
    for (std::size_t i = tail.size() - 22 + 1; i-- > 0;) {
        if (little_endian(&tail[i], 4) == kEndOfDirectory && i + 22 + little_endian(&tail[i + 20], 2) == tail.size()) {
            end_record = i;
            break;
        }
    }
    if (end_record == tail.size()) return Unexpected(false);
    std::uint64_t entries = little_endian(&tail[end_record + 10], 2);
    std::uint64_t directory_size = little_endian(&tail[end_record + 12], 4);
    std::uint64_t directory_offset = little_endian(&tail[end_record + 16], 4);
    // The locator sits directly before the end record and points to the Zip64 record, whose 64-bit
    // fields replace the narrow ones. A wrong offset ends in a failed read or a signature
    // mismatch.
    if (end_record >= 20 && little_endian(&tail[end_record - 20], 4) == kZip64EndLocator) {
        std::array<std::uint8_t, 56> record{};
        if (!read_at(fd, little_endian(&tail[end_record - 20 + 8], 8), record.data(), record.size()) ||
            little_endian(record.data(), 4) != kZip64EndOfDirectory)
            return Unexpected(false);
        entries = little_endian(&record[32], 8);
        directory_size = little_endian(&record[40], 8);
        directory_offset = little_endian(&record[48], 8);
    }
    // The count must equal the library's, because the flags are later used by its index. Testing
    // the offset first keeps size - directory_offset from wrapping, whereas adding offset and
    // length could overflow.
    if (entries != expected_entries || directory_offset > size || directory_size > size - directory_offset)
        return Unexpected(false);
    BufferedReader reader(fd, directory_offset, directory_offset + directory_size);
    std::vector<bool> has_nul;
    // Bounded: `entries` equals the library's count, which open_zip_for_reading has already held
    // to kMaxManagedTreeEntries.
    has_nul.reserve(entries);
    std::vector<std::uint8_t> name;
    for (std::uint64_t i = 0; i < entries; ++i) {
        std::array<std::uint8_t, 46> header{};
        if (!reader.read(header.data(), header.size()) || little_endian(header.data(), 4) != kDirectoryHeader)
            return Unexpected(false);
        // The lengths of name, extra field and comment stand at 28, 30 and 32. Skipping the last
        // two lands on the next header, whose signature is then checked.
        name.resize(little_endian(&header[28], 2));
        if (!reader.read(name.data(), name.size()) ||
            !reader.skip(little_endian(&header[30], 2) + little_endian(&header[32], 2)))
            return Unexpected(false);
        has_nul.push_back(std::find(name.begin(), name.end(), 0) != name.end());
    }
    return has_nul;
}

// Drops empty parts: "a//b/" gives "a" and "b". Leading and trailing slashes vanish as well, so
// the caller has to read their meaning from the name itself.
std::vector<std::string> split_components(std::string_view name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        if (slash > start) parts.emplace_back(name.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// Matches "C:" and also "C:x", but not "CC:".
bool is_drive_prefix(std::string_view component) {
    return component.size() >= 2 && component[1] == ':' &&
           ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
}

}  // namespace

Result<OpenZip> open_zip_for_reading(int fd) {
    // The library works on a duplicate; the caller keeps `fd`, which the name scan below still
    // reads.
    platform::FileHandle own(::dup(fd));
    if (!own.valid()) return Unexpected(CoreError::io(IoError::last_os_error()));
    // ZIP_CHECKCONS makes the library compare the directory with the entries' own headers and
    // refuse an archive where they disagree.
    OpenZip opened{zip::open_zip_descriptor(own, ZIP_CHECKCONS), {}};
    if (!opened.archive) return invalid();
    const zip_int64_t entries = zip_get_num_entries(opened.archive.get(), 0);
    if (entries < 0) return invalid();
    // A directory longer than the limit is refused by the inspection before any name is read.
    if (static_cast<std::uint64_t>(entries) > kMaxManagedTreeEntries) return opened;
    auto names = scan_stored_names(fd, static_cast<std::uint64_t>(entries));
    if (!names) return invalid();
    opened.name_has_nul = std::move(*names);
    return opened;
}

// One refused entry refuses the whole archive. The plan keeps the archive's order, and `index` is
// the library's number for the entry.
Result<std::vector<ZipEntryPlan>> inspect_zip_entries(const OpenZip& opened) {
    zip_t* archive = opened.archive.get();
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    if (entries < 0) return invalid();
    if (static_cast<std::uint64_t>(entries) > kMaxManagedTreeEntries) return fail(ErrorKind::ManagedOperationTooLarge);
    // Keeps name_has_nul[index] below in range. The flags are missing for an oversized directory,
    // but the line above has already refused that one.
    if (opened.name_has_nul.size() != static_cast<std::size_t>(entries)) return invalid();

    // Comparison key → the entry's kind and spelling. One name spelled in two cases would become two
    // entries on this disk and one on others, so a second spelling is refused like a second entry.
    struct KnownName {
        bool is_folder = false;
        std::string spelling;
    };
    // Holds files, listed folders and folders that are only implied by a longer name.
    std::unordered_map<std::string, KnownName> known;
    // Folders with an entry of their own. "a/b.txt" only implies "a", so a later "a/" is accepted
    // once; a second "a/" is a duplicate.
    std::unordered_set<std::string> listed_folders;
    std::uint64_t declared_total = 0;
    std::vector<ZipEntryPlan> plan;
    plan.reserve(static_cast<std::size_t>(entries));
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(entries); ++index) {
        const std::optional<zip::ZipEntryView> view =
            zip::read_zip_entry_view(archive, index, zip::ZipNameEncoding::Guess);
        if (!view || view->is_link() || view->encrypted || !view->compression_supported) return invalid();

        const std::string_view name = view->name;
        // The empty test comes before front() here and back() below, both of which need a
        // character.
        if (opened.name_has_nul[index] || name.empty() || name.size() > kMaxZipNameBytes ||
            name.find('\\') != std::string_view::npos || name.front() == '/')
            return invalid();
        ZipEntryPlan entry;
        entry.index = index;
        entry.is_folder = name.back() == '/';
        // Climbing, absolute and drive paths are refused, never reinterpreted; "." and repeated "/" are
        // only spelling.
        for (std::string& component : split_components(name)) {
            if (component == "..") return invalid();
            if (component == ".") continue;
            // Looks at the first component that is kept, so "./C:/x" is refused like "C:/x".
            if (entry.components.empty() && is_drive_prefix(component)) return invalid();
            entry.components.push_back(std::move(component));
        }
        // A name such as "./" has nothing left at this point.
        if (entry.components.empty()) return invalid();
        for (const std::string& component : entry.components) VANTAREL_TRY(validate_managed_name(component));
        if (entry.components.size() > kMaxZipNameComponents) return invalid();

        std::string key;
        // Each prefix is looked up in turn: "Docs/Sub/a.txt" asks for "docs", "docs/sub" and
        // "docs/sub/a.txt".
        for (std::size_t i = 0; i < entry.components.size(); ++i) {
            if (i > 0) key += '/';
            key += util::lowercase_full(entry.components[i]);
            const bool own = i + 1 == entry.components.size();
            const auto found = known.find(key);
            const std::string& spelling = entry.components[i];
            if (!own) {
                if (found != known.end()) {
                    // A parent must be a folder spelled the same way: "Docs/a" followed by
                    // "docs/b" is refused, and so is a file "x" followed by "x/y".
                    if (!found->second.is_folder || found->second.spelling != spelling) return invalid();
                    continue;
                }
                known.emplace(key, KnownName{true, spelling});
                // Implied folders count too; otherwise a few deeply nested names could create far
                // more folders than the limit allows.
                if (known.size() > kMaxManagedTreeEntries) return fail(ErrorKind::ManagedOperationTooLarge);
                continue;
            }
            if (found != known.end()) {
                // The full name may already be known only as a folder that earlier entries
                // implied, and only for its first listing. The insert stands last because it
                // records that listing.
                if (!found->second.is_folder || !entry.is_folder || found->second.spelling != spelling ||
                    !listed_folders.insert(key).second)
                    return invalid();
                continue;
            }
            known.emplace(key, KnownName{entry.is_folder, spelling});
            if (known.size() > kMaxManagedTreeEntries) return fail(ErrorKind::ManagedOperationTooLarge);
            if (entry.is_folder) {
                listed_folders.insert(key);
            } else {
                entry.declared_size = view->declared_size;
                // Subtracting instead of adding keeps a huge declared size from wrapping the
                // total. These are the archive's claims, not measured data.
                if (view->declared_size > kMaxManagedTreeBytes - std::min(declared_total, kMaxManagedTreeBytes))
                    return fail(ErrorKind::ManagedOperationTooLarge);
                declared_total += view->declared_size;
            }
        }
        plan.push_back(std::move(entry));
    }
    return plan;
}

// Gives a name in every case: "photos.zip" leads to "photos", and a stem that cannot be used leads
// to the fallback.
std::string extraction_folder_name(const std::filesystem::path& archive) {
    static const std::string kFallback = "Extracted ZIP";
    const std::string stem = archive.stem().string();
    if (stem.empty() || !util::is_valid_utf8(stem)) return kFallback;
    std::string cut(util::truncate_scalars(stem, 180));
    std::string replaced;
    for (std::size_t pos = 0; pos < cut.size();) {
        const auto step = util::decode_utf8_step(cut, pos);
        const std::string_view piece(cut.data() + pos, step.length);
        // Replaces characters one for one: a stem "a:b?" becomes "a_b_". Testing for < 0x80 first
        // keeps the cast to char from mistaking another character for one in the list.
        if (util::is_control_character(step.scalar) ||
            (step.scalar < 0x80 &&
             std::string_view("\"*/:<>?\\|").find(static_cast<char>(step.scalar)) != std::string_view::npos))
            replaced += '_';
        else
            replaced += piece;
        pos += step.length;
    }
    // Runs after the replacement and can leave nothing: the stem " . " becomes "." and then empty,
    // which gives the fallback.
    std::string trimmed(util::trim_white_space(replaced));
    while (!trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == ' ')) trimmed.pop_back();
    if (trimmed.empty() || !validate_managed_name(trimmed)) return kFallback;
    return trimmed;
}

// With base name "photos", the entries "photos/" and "photos/a.jpg" become just "a.jpg". One entry
// outside that folder, a different case or a file itself called "photos" leaves the plan
// untouched. Needs entries with at least one component, as inspect_zip_entries delivers them.
void strip_wrapping_folder(std::vector<ZipEntryPlan>& plan, const std::string& base_name) {
    if (plan.empty()) return;
    for (const ZipEntryPlan& entry : plan)
        if (entry.components.front() != base_name || (entry.components.size() == 1 && !entry.is_folder)) return;
    std::vector<ZipEntryPlan> stripped;
    for (ZipEntryPlan& entry : plan) {
        // The wrapping folder's own entry disappears; a plan with nothing else in it ends up
        // empty.
        if (entry.components.size() == 1) continue;
        entry.components.erase(entry.components.begin());
        // The entry keeps its archive index although its position in the plan may shift.
        stripped.push_back(std::move(entry));
    }
    plan = std::move(stripped);
}

}  // namespace vantarel::managed_fs
