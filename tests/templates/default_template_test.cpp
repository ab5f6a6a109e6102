/*
 * Feeds world template archives to the loader and checks either the loaded content or the kind of
 * error that refuses them. Cases that need an altered archive unpack the shipped one into a list
 * of entries, change that list, pack it again in memory with libzip and load the result. The
 * helpers that build an archive throw when they fail, so a fixture that could not be made is not
 * mistaken for a refusal by the loader. The last tests leave archives aside and check the error
 * mapping and the settings validation directly.
 */
#include "templates/default_template.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/defaults/template_archive.hpp"

namespace vantarel::templates {
namespace {

// One archive entry before packing. build_archive looks at the name first, then at `zeros`, then
// at `bytes`: a name ending in "/" becomes a folder whatever the other members hold, and a nonzero
// `zeros` makes it ignore `bytes`.
struct FixtureEntry {
    std::string name;  // as stored; folders end in "/"
    std::string bytes;
    std::optional<zip_uint32_t> unix_mode;  // external attributes, when set explicitly
    std::uint64_t zeros = 0;                // when set, the file is this many zero bytes, made while packing
};
using Fixture = std::vector<FixtureEntry>;

// The shipped archive's entries, as the starting point every broken archive is made from.
Fixture shipped_entries() {
    // Unix modes are not read back, so each entry starts with none set and a rebuilt archive has
    // explicit attributes only where a test adds them.
    const auto archive = records::default_world_template_archive();
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which stays with the archive object and has to
    // outlive `zip`.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!zip) throw std::runtime_error("the shipped archive does not open");
    Fixture entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
        // stat.name belongs to the open archive; the copy into a string is what survives
        // zip_discard. stat.size is the unpacked size, so the buffer fits the whole file.
        FixtureEntry entry{stat.name, std::string(stat.size, '\0'), std::nullopt};
        // Folders and empty files have nothing to read.
        if (stat.size > 0) {
            zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
            zip_fread(file, entry.bytes.data(), entry.bytes.size());
            zip_fclose(file);
        }
        entries.push_back(std::move(entry));
    }
    // Closes without writing anything, as the archive was only read.
    zip_discard(zip);
    return entries;
}

// A file of zero bytes produced while the archive is packed, so a huge entry costs no memory.
zip_int64_t zeros_source(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    // The state is the number of bytes still to deliver, owned by the caller. Opening does not
    // reset it, so a source can be read through only once.
    auto* left = static_cast<std::uint64_t*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_READ: {
        // With 10 bytes left and a request for 8192, this delivers 10 and leaves 0; the next read
        // then returns 0, which libzip takes as the end of the file.
        const zip_uint64_t n = std::min<zip_uint64_t>(length, *left);
        std::memset(data, 0, static_cast<std::size_t>(n));
        *left -= n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        // Marks no field as known, so the size is not announced here and comes out only as the
        // data is read. libzip expects the size of the struct as the result.
        zip_stat_init(stat);
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
    case ZIP_SOURCE_SUPPORTS:
        // The list ends with -1. Seeking is not in it, so libzip reads this source strictly
        // forwards.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
    }
}

// Writes the entries into a ZIP held in memory.
std::vector<std::uint8_t> build_archive(const Fixture& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Takes a second reference, because zip_close gives up the archive's own. Without it the sink
    // would be gone before the finished bytes could be read from it.
    zip_source_keep(sink);
    zip_t* zip = zip_open_from_source(sink, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!zip) throw std::runtime_error("cannot start an archive in memory");
    std::vector<std::uint64_t> zeros_left;
    zeros_left.reserve(entries.size());  // the sources point into it until the archive is closed
    for (const FixtureEntry& e : entries) {
        zip_int64_t index = -1;
        // An entry whose name is already in the archive makes the add fail, since ZIP_FL_OVERWRITE
        // is not passed. Names are compared with case, so World.json can stand beside world.json.
        if (e.name.ends_with('/')) {
            index = zip_dir_add(zip, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else if (e.zeros > 0) {
            zeros_left.push_back(e.zeros);
            zip_source_t* data = zip_source_function(zip, zeros_source, &zeros_left.back());
            index = zip_file_add(zip, e.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        } else {
            // The bytes are not copied: libzip reads them during zip_close, so `entries` must stay
            // unchanged until then.
            zip_source_t* data = zip_source_buffer(zip, e.bytes.data(), e.bytes.size(), 0);
            index = zip_file_add(zip, e.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        }
        if (index < 0) throw std::runtime_error("cannot add " + e.name + ": " + zip_strerror(zip));
        // ZIP keeps the Unix mode in the upper 16 bits of the external attributes, so 0120777
        // (0xA1FF) is stored as 0xA1FF0000. Naming Unix as the system tells a reader to interpret
        // them that way.
        if (e.unix_mode)
            zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             *e.unix_mode << 16);
    }
    // The packing happens here: the sources are read, compressed and written to the sink, so a
    // failing source shows up now and not when it was added.
    if (zip_close(zip) < 0) throw std::runtime_error(std::string("cannot close the archive: ") + zip_strerror(zip));
    // The size of the finished archive is known only after the close. The sink is then opened
    // again for reading, and the final free drops the reference kept above.
    zip_stat_t stat;
    zip_source_stat(sink, &stat);
    std::vector<std::uint8_t> bytes(stat.size);
    zip_source_open(sink);
    zip_source_read(sink, bytes.data(), bytes.size());
    zip_source_close(sink);
    zip_source_free(sink);
    return bytes;
}

// The reference points into the vector, so adding or removing entries can invalidate it. A missing
// name throws, which exposes a fixture that no longer matches the shipped archive.
FixtureEntry& entry_named(Fixture& entries, std::string_view name) {
    for (FixtureEntry& e : entries)
        if (e.name == name) return e;
    throw std::runtime_error("no entry " + std::string(name));
}

// A name that is not found changes nothing and raises no error; the archive then stays loadable
// and the refusal test fails on that.
void remove_entry(Fixture& entries, std::string_view name) {
    std::erase_if(entries, [&](const FixtureEntry& e) { return e.name == name; });
}

// Changes the first match only, and `from` must match the file's spacing exactly. Text that is not
// there throws, so a case cannot run on an archive left unchanged by mistake.
void replace_text(Fixture& entries, std::string_view name, const std::string& from, const std::string& to) {
    std::string& text = entry_named(entries, name).bytes;
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no \"" + from + "\" in " + std::string(name));
    text.replace(at, from.size(), to);
}

// Sets the exact size in bytes: shorter text is filled with spaces, longer text would be cut off.
void pad_to(Fixture& entries, std::string_view name, std::size_t size) {
    std::string& text = entry_named(entries, name).bytes;
    text.resize(size, ' ');
}

// Goes through load_world_template_archive, which takes any bytes, whereas
// load_default_world_template takes no input.
Result<DefaultWorldTemplate> load(const Fixture& entries) {
    return load_world_template_archive(build_archive(entries));
}

TEST(DefaultTemplateShipped, LoadsTheStarterRoomAndItsContent) {
    auto loaded = load_default_world_template();
    ASSERT_TRUE(loaded) << loaded.error().debug_form();
    const auto& world = loaded->manifest.world;
    EXPECT_EQ(world.name, "My room");
    EXPECT_EQ(world.grid_width, 200);
    EXPECT_EQ(world.grid_depth, 200);
    EXPECT_EQ(world.ceiling_color, "#C7C4BC");
    EXPECT_EQ(world.segments.size(), 119u);  // four sides of 30, the door taking two cells of the north side
    ASSERT_EQ(world.lights.size(), 1u);
    EXPECT_EQ(world.lights[0].id, "central-light");
    ASSERT_EQ(loaded->manifest.sources.size(), 2u);
    EXPECT_EQ(loaded->manifest.sources[0].archive_path, "content/Getting started");
    EXPECT_EQ(loaded->manifest.sources[1].archive_path, "AI_WORLD_BUILD_GUIDE.md");

    EXPECT_EQ(loaded->settings.language, "en");
    EXPECT_EQ(loaded->settings.walk_speed, 8.5);
    EXPECT_EQ(loaded->settings.location_name, "Amsterdam");
    // The exact byte count of the shipped guide, so an edit to that text has to be matched here.
    EXPECT_EQ(loaded->guide.size(), 4233u);

    // Order counts in this comparison. Folders are listed without a trailing slash and ahead of
    // what they contain; world.json and default-settings.json do not appear, as they are returned
    // in parsed form.
    const std::vector<TemplateArchiveEntry> expected = {
        {"AI_WORLD_BUILD_GUIDE.md", loaded->guide, false},
        {"content", "", true},
        {"content/Getting started", "", true},
        {"content/Getting started/Example note.md",
         "# Getting started\n\nThis file is inside the example folder from the default world template.\n", false},
    };
    EXPECT_EQ(loaded->entries, expected);
}

// The control for the refusals: if unpacking and repacking alone made an archive unacceptable, the
// cases below would prove nothing.
TEST(DefaultTemplateShipped, RebuiltFromItsEntriesStillLoads) {
    // Every refused archive below differs from this one in a single respect.
    auto loaded = load(shipped_entries());
    ASSERT_TRUE(loaded) << loaded.error().debug_form();
    // The guide, two folders and the example note.
    EXPECT_EQ(loaded->entries.size(), 4u);
}

// Covers an empty input as well as 14 bytes of plain text.
TEST(DefaultTemplateArchive, BytesThatAreNoZipAreCorrupt) {
    const std::string text = "not an archive";
    const std::span<const std::uint8_t> not_zip(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    for (std::span<const std::uint8_t> bytes : {std::span<const std::uint8_t>(), not_zip}) {
        auto loaded = load_world_template_archive(bytes);
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().kind(), ErrorKind::CorruptData);
    }
}

// One way to spoil the shipped archive and the error it must cause. The label becomes part of the
// test's name, so it has to be unique and made of letters, digits or underscores.
struct BrokenArchive {
    std::string label;
    std::function<void(Fixture&)> change;
    ErrorKind expected;
};

class DefaultTemplateRefused : public ::testing::TestWithParam<BrokenArchive> {};

// Each case changes its own fresh copy of the entries, so the cases do not affect one another.
TEST_P(DefaultTemplateRefused, WithTheKindOfItsCause) {
    Fixture entries = shipped_entries();
    GetParam().change(entries);
    auto loaded = load(entries);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().name(), CoreError(GetParam().expected).name());
}

// The file gets one harmless byte and no mode, which leaves its name as the only ground for
// refusal.
void add_file(Fixture& e, std::string name) { e.push_back({std::move(name), "x", std::nullopt}); }

// The size cases sit one byte above a limit: 65'537 is 64 KiB + 1, 1'048'577 is 1 MiB + 1 and
// 4'194'305 is 4 MiB + 1. Padding with spaces leaves the JSON valid, so size is the only thing
// wrong. In the guide case, "\xC3" opens a two-byte UTF-8 sequence that never gets its second
// byte. The span case alters just the first segment, so one bad segment must be enough to refuse
// the world.
INSTANTIATE_TEST_SUITE_P(
    DefaultTemplate, DefaultTemplateRefused,
    ::testing::Values(
        BrokenArchive{"MissingWorld", [](Fixture& e) { remove_entry(e, "world.json"); }, ErrorKind::CorruptData},
        BrokenArchive{"MissingSettings", [](Fixture& e) { remove_entry(e, "default-settings.json"); },
                      ErrorKind::CorruptData},
        BrokenArchive{"MissingGuide", [](Fixture& e) { remove_entry(e, "AI_WORLD_BUILD_GUIDE.md"); },
                      ErrorKind::CorruptData},
        BrokenArchive{"ExtraTopLevelFile", [](Fixture& e) { add_file(e, "extra.txt"); }, ErrorKind::CorruptData},
        BrokenArchive{"ExtraTopLevelFolder",
                      [](Fixture& e) {
                          // The trailing slash makes build_archive add this as an empty folder.
                          e.push_back({"other/", "", std::nullopt});
                      },
                      ErrorKind::CorruptData},
        BrokenArchive{"ContentFileNoSourceCovers", [](Fixture& e) { add_file(e, "content/stray.md"); },
                      ErrorKind::CorruptData},
        BrokenArchive{"NamesDifferingOnlyInCase", [](Fixture& e) { add_file(e, "World.json"); },
                      ErrorKind::CorruptData},
        BrokenArchive{"ParentName", [](Fixture& e) { add_file(e, "../x"); }, ErrorKind::InvalidManagedName},
        BrokenArchive{"ParentInsideContent", [](Fixture& e) { add_file(e, "content/../../x"); },
                      ErrorKind::InvalidManagedName},
        BrokenArchive{"AbsoluteName", [](Fixture& e) { add_file(e, "/abs"); }, ErrorKind::InvalidManagedName},
        BrokenArchive{"DriveName", [](Fixture& e) { add_file(e, "C:/x"); }, ErrorKind::InvalidManagedName},
        BrokenArchive{"BackslashName", [](Fixture& e) { add_file(e, "content\\..\\x"); },
                      ErrorKind::InvalidManagedName},
        BrokenArchive{"EmptyComponent", [](Fixture& e) { add_file(e, "content//x"); }, ErrorKind::InvalidManagedName},
        BrokenArchive{"SymbolicLink",
                      [](Fixture& e) {
                          // 0120000 is the Unix file type of a symbolic link, and a link's target
                          // is stored as its content. The name lies in a folder the template
                          // covers, so the mode has to be what gets it refused.
                          e.push_back({"content/Getting started/link", "/etc/passwd", 0120777});
                      },
                      ErrorKind::ManagedLinkBlocked},
        BrokenArchive{"SettingsOverLimit", [](Fixture& e) { pad_to(e, "default-settings.json", 65'537); },
                      ErrorKind::ManagedFileTooLarge},
        BrokenArchive{"WorldOverLimit", [](Fixture& e) { pad_to(e, "world.json", 4'194'305); },
                      ErrorKind::ManagedFileTooLarge},
        BrokenArchive{"GuideOverLimit", [](Fixture& e) { pad_to(e, "AI_WORLD_BUILD_GUIDE.md", 1'048'577); },
                      ErrorKind::ManagedFileTooLarge},
        BrokenArchive{"GuideBlank", [](Fixture& e) { entry_named(e, "AI_WORLD_BUILD_GUIDE.md").bytes = " \n\t "; },
                      ErrorKind::CorruptData},
        BrokenArchive{"GuideNotUtf8", [](Fixture& e) { entry_named(e, "AI_WORLD_BUILD_GUIDE.md").bytes += "\xC3"; },
                      ErrorKind::CorruptData},
        BrokenArchive{"WorldNotJson", [](Fixture& e) { entry_named(e, "world.json").bytes = "{"; },
                      ErrorKind::CorruptData},
        BrokenArchive{"WorldFormatVersion1",
                      [](Fixture& e) { replace_text(e, "world.json", "\"formatVersion\": 2", "\"formatVersion\": 1"); },
                      ErrorKind::CorruptData},
        BrokenArchive{"WorldNameEmpty",
                      [](Fixture& e) { replace_text(e, "world.json", "\"name\": \"My room\"", "\"name\": \"\""); },
                      ErrorKind::InvalidWorldName},
        BrokenArchive{"WorldTooNarrow",
                      [](Fixture& e) { replace_text(e, "world.json", "\"gridWidth\": 200", "\"gridWidth\": 9"); },
                      ErrorKind::InvalidWorldSize},
        BrokenArchive{"CeilingColourNotHex",
                      [](Fixture& e) {
                          // The value is still a valid JSON string, so the refusal must come from
                          // the colour rule and not from parsing.
                          replace_text(e, "world.json", "\"ceilingColor\": \"#C7C4BC\"", "\"ceilingColor\": \"red\"");
                      },
                      ErrorKind::InvalidColor},
        BrokenArchive{"SegmentSpan3", [](Fixture& e) { replace_text(e, "world.json", "\"span\": 1", "\"span\": 3"); },
                      ErrorKind::CorruptData},
        BrokenArchive{
            "WalkSpeedAboveRange",
            [](Fixture& e) { replace_text(e, "default-settings.json", "\"walkSpeed\": 8.5", "\"walkSpeed\": 40.5"); },
            ErrorKind::InvalidPreferences},
        BrokenArchive{"LanguageUnknown",
                      [](Fixture& e) {
                          // Only the value changes and the file still parses, so the language rule
                          // has to refuse it.
                          replace_text(e, "default-settings.json", "\"language\": \"en\"", "\"language\": \"de\"");
                      },
                      ErrorKind::InvalidPreferences}),
    [](const ::testing::TestParamInfo<BrokenArchive>& info) { return info.param.label; });

// The accepting side of the SettingsOverLimit and WalkSpeedAboveRange cases: 65'536 bytes pass
// where 65'537 do not, and a speed of 40 passes where 40.5 does not.
TEST(DefaultTemplateArchive, FilesAtExactlyTheirLimitAndBoundaryValuesAreAccepted) {
    Fixture entries = shipped_entries();
    pad_to(entries, "default-settings.json", 65'536);  // trailing white space keeps the JSON valid
    // The space after 40 keeps the replacement as long as the original, so the file remains at
    // exactly 65'536 bytes.
    replace_text(entries, "default-settings.json", "\"walkSpeed\": 8.5", "\"walkSpeed\": 40 ");
    auto loaded = load(entries);
    ASSERT_TRUE(loaded) << loaded.error().debug_form();
    EXPECT_EQ(loaded->settings.walk_speed, 40);
}

TEST(DefaultTemplateArchive, AContentFileOverItsLimitIsRefusedByItsDeclaredSize) {
    Fixture entries = shipped_entries();
    FixtureEntry big{"content/Getting started/big.bin", "", std::nullopt};
    // 128 MiB + 1, one byte past the limit. The zeros come from zeros_source during packing and
    // compress to very little, so the archive itself remains small.
    big.zeros = 134'217'729;
    entries.push_back(std::move(big));
    auto loaded = load(entries);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind(), ErrorKind::ManagedFileTooLarge);
}

TEST(DefaultTemplateArchive, MoreThanTenThousandEntriesAreTooLarge) {
    Fixture entries = shipped_entries();
    // Stops as soon as the count passes the limit, which leaves exactly one entry too many with
    // the shipped ones included. The added entries are empty folders with distinct names inside a
    // covered folder, so their number is the only thing wrong.
    for (int i = 0; entries.size() <= kMaxTemplateEntries; ++i)
        entries.push_back({"content/Getting started/" + std::to_string(i) + "/", "", std::nullopt});
    auto loaded = load(entries);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind(), ErrorKind::WorldLoadTooLarge);
}

TEST(DefaultTemplateArchive, ALinkModeIsRefusedEvenOnAnAllowedName) {
    Fixture entries = shipped_entries();
    // Only the type bits say link here: 0120000 plus ordinary 0644 permissions, on a shipped file
    // whose name and content are untouched.
    entry_named(entries, "content/Getting started/Example note.md").unix_mode = 0120644;
    auto loaded = load(entries);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind(), ErrorKind::ManagedLinkBlocked);
}

TEST(DefaultTemplateErrors, EveryRefusedRuleBecomesTheCoreErrorOfItsName) {
    using records::TemplateFailure;
    // Includes InvalidPosition and InvalidDoorSettings, which none of the broken archives above
    // produces. Comparing names means a failure mapped to the wrong kind shows up as a readable
    // difference.
    const std::vector<std::pair<TemplateFailure, std::string_view>> cases = {
        {TemplateFailure::CorruptData, "CorruptData"},
        {TemplateFailure::InvalidPreferences, "InvalidPreferences"},
        {TemplateFailure::InvalidWorldName, "InvalidWorldName"},
        {TemplateFailure::InvalidWorldSize, "InvalidWorldSize"},
        {TemplateFailure::InvalidColor, "InvalidColor"},
        {TemplateFailure::InvalidPosition, "InvalidPosition"},
        {TemplateFailure::InvalidDoorSettings, "InvalidDoorSettings"},
        {TemplateFailure::InvalidManagedName, "InvalidManagedName"},
        {TemplateFailure::WorldLoadTooLarge, "WorldLoadTooLarge"},
    };
    for (const auto& [failure, name] : cases) EXPECT_EQ(CoreError(template_failure_kind(failure)).name(), name);
    // A rejection of the settings is a separate type from TemplateFailure, and it too must end up
    // as InvalidPreferences.
    EXPECT_EQ(CoreError(template_failure_kind(records::SettingsRejected{})).name(), "InvalidPreferences");
}

TEST(DefaultTemplateSettings, ValidationRefusesOutOfRangeValues) {
    auto loaded = load_default_world_template();
    ASSERT_TRUE(loaded);
    records::DefaultSettings settings = loaded->settings;
    // The unchanged copy has to pass first, so that the refusal below can be put down to the
    // walking speed alone.
    EXPECT_TRUE(validate_default_settings(settings));
    settings.walk_speed = 40.5;
    auto refused = validate_default_settings(settings);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidPreferences);
}

}  // namespace
}  // namespace vantarel::templates
