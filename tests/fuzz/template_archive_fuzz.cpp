// The default-world template archive reader. The first byte chooses what the rest is: a ZIP archive
// read whole, or the two documents it holds (world.json, a NUL byte, default-settings.json) read by the
// template rules directly, which random archives seldom reach. A refusal is one of the documented kinds;
// an accepted archive names only safe entries below the content folder, and reads the same twice.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "templates/default_template.hpp"

using namespace vantarel;

namespace {

// Splits the fuzz input into one of two routes, archive loader or record rules, and holds both to
// the same list of permitted error kinds. A kind missing from that list counts as a failure, so a
// new refusal in the reader has to be added here. Accepted results go on to further checks: entry
// names and a second read for an archive, the rules applied again for the two documents. Nothing
// is kept between runs.
bool documented_refusal(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::CorruptData:
    case ErrorKind::WorldLoadTooLarge:
    case ErrorKind::ManagedLinkBlocked:
    case ErrorKind::InvalidManagedName:
    case ErrorKind::ManagedFileTooLarge:
    case ErrorKind::InvalidPreferences:
    case ErrorKind::InvalidWorldName:
    case ErrorKind::InvalidWorldSize:
    case ErrorKind::InvalidColor:
    case ErrorKind::InvalidPosition:
    case ErrorKind::InvalidDoorSettings: return true;
    default: return false;
    }
}

// Judges the name one slash-separated part at a time, so dots inside a longer part, as in "a..b",
// pass while "a/../b" fails. An empty part fails too, which rules out "a//b" and a trailing slash.
bool safe_entry_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return false;
    // The bound includes the size itself: for "content/" the second pass starts at 8, equal to the
    // size, and finds the empty last part.
    for (std::size_t start = 0; start <= name.size();) {
        // Without a further slash find gives npos, which the minimum turns into the end of the
        // name; start then passes the size and the loop ends.
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        auto loaded = templates::load_world_template_archive(rest);
        if (!loaded) {
            fuzz::check(documented_refusal(loaded.error().kind()), "an undocumented refusal", loaded.error().name());
            return 0;
        }
        for (const templates::TemplateArchiveEntry& entry : loaded->entries)
            fuzz::check(safe_entry_name(entry.name), "an unsafe entry name was accepted", entry.name);
        auto again = templates::load_world_template_archive(rest);
        // The has_value test comes first so that a failed second read is reported instead of
        // dereferenced.
        fuzz::check(again.has_value() && again->entries == loaded->entries && again->guide == loaded->guide,
                    "the same archive read differently");
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    const std::size_t split = text.find('\0');
    // The first NUL divides the documents and later ones stay in the settings. Without one, split
    // is npos, so the whole text is the world and the settings are empty.
    const std::string_view world = text.substr(0, split);
    const std::string_view settings = split == std::string_view::npos ? std::string_view{} : text.substr(split + 1);
    const std::vector<records::TemplateArchiveEntryInfo> listing = {{"AI_WORLD_BUILD_GUIDE.md", false},
                                                                    {"content", true},
                                                                    {"content/Getting started", true},
                                                                    {"content/Getting started/Example note.md", false}};
    auto accepted = records::accept_default_world_template(world, settings, listing);
    if (accepted) {
        // The check runs on the parsed records against the same listing, so acceptance and the
        // separate check must agree.
        auto checked = records::check_default_world_template(accepted->manifest, accepted->settings, listing);
        fuzz::check(checked.has_value(), "an accepted template fails its own rules");
        fuzz::check(templates::validate_default_settings(accepted->settings).has_value(),
                    "accepted settings fail their value sets");
    } else {
        // Template rules have their own failure kinds, which are mapped to an ErrorKind before the
        // shared list can judge them.
        fuzz::check(documented_refusal(templates::template_failure_kind(accepted.error().kind)),
                    "an undocumented template refusal", accepted.error().detail);
    }
    return 0;
}
