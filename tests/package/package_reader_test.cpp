/*
 * Builds packages on disk, loads them through load_and_validate_world_package and checks what is
 * accepted, what is refused and with which message. The tables start each case from a fresh valid
 * package, apply its change, and compare the text that outcome makes from the result. A refusal
 * carries one message, so a case also adjusts whatever else its change disturbs, or another check
 * could answer first. Later tests pass raw bytes instead, to cover file types, standalone JSON
 * documents and the probe that tells JSON from other input.
 */
#include "package/package_reader.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <functional>

#include "package/package_archives.hpp"
#include "package/package_fixtures.hpp"
#include "package/version_requirements.hpp"
#include "support/image_bytes.hpp"
#include "support/raw_zip_writer.hpp"
#include "support/temp_dir.hpp"
#include "util/sha.hpp"

namespace vantarel::package {
namespace {

using testing::kInvalid;
using testing::kTooLarge;
using testing::kUnsafe;

using records::world::WorldPackageManifest;
using vantarel::testing::RawZipEntry;
using vantarel::testing::RawZipWriter;
using namespace testing::archives;

// Octal Unix mode of a symbolic link: file type 0120000 with permission bits 0777.
constexpr std::uint32_t kLinkMode = 0120777;

// Turns a result into one comparable string. The order matters: a storage error is reported by its
// phase, then any detail text is used, and the bare error name is the fallback when there is no
// detail.
std::string outcome(const Result<LoadedWorldPackage>& r) {
    if (r) return "accepted";
    if (r.error().storage_io()) return "storage io: " + std::string(r.error().storage_io()->phase);
    return r.error().detail() ? *r.error().detail() : std::string(r.error().name());
}

class PackageReader : public ::testing::Test {
protected:
    Result<LoadedWorldPackage> load(const PackageParts& parts) {
        const auto path = dir_ / "package.vantarel";
        parts.writer().write(path);
        return load_and_validate_world_package(path);
    }
    Result<LoadedWorldPackage> load_bytes(const std::string& bytes) {
        const auto path = dir_ / "chosen.file";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the loader opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return load_and_validate_world_package(path);
    }

    struct Case {
        const char* name;
        std::function<void(PackageParts&)> mutate;
        std::string message;
        // Defaults to kInvalid, so a case names a kind only when it expects an unsafe or too-large
        // error. The value is not read for cases that expect acceptance.
        ErrorKind kind = kInvalid;
    };

    // Calls base anew for each case, since mutate edits the parts in place and a shared copy would
    // carry one change into the next. A package that is wrongly accepted is reported by the
    // outcome comparison, without touching an error that does not exist.
    void expect_cases(const std::vector<Case>& cases, const std::function<PackageParts()>& base) {
        for (const Case& c : cases) {
            PackageParts parts = base();
            c.mutate(parts);
            const auto r = load(parts);
            EXPECT_EQ(outcome(r), c.message) << c.name;
            if (!r && c.message != "accepted") {
                EXPECT_EQ(r.error().kind(), c.kind) << c.name;
            }
        }
    }

    vantarel::testing::TempDir dir_;
};

TEST_F(PackageReader, ALegacyPackageLoadsUpgradedWithItsAssetsAndCounts) {
    const auto loaded = load(legacy_package());
    ASSERT_EQ(outcome(loaded), "accepted");
    EXPECT_FALSE(loaded->standalone);
    EXPECT_EQ(loaded->content_file_count, 1u);
    EXPECT_EQ(loaded->directory_count, 1u);  // the root; "content" and the parent are not counted
    EXPECT_EQ(loaded->content_byte_count, 5u);
    // Stored under the asset's upgraded key.
    const std::string& asset_key = loaded->manifest.world.poster_assets->at(0).key;
    EXPECT_TRUE(is_lowercase_canonical_uuid(asset_key));
    ASSERT_EQ(loaded->poster_asset_bytes.count(asset_key), 1u);
    EXPECT_EQ(loaded->poster_asset_bytes.at(asset_key), kPng);
    EXPECT_EQ(loaded->manifest.format_version, 3u);
    ASSERT_TRUE(loaded->manifest.world.id);
    EXPECT_TRUE(is_lowercase_canonical_uuid(*loaded->manifest.world.id));
    EXPECT_TRUE(is_lowercase_canonical_uuid(loaded->manifest.world.objects.at(0).key));
}

// The two loads run the upgrade separately, so equal manifests mean that the new identifiers are
// derived from the package and not drawn at random. Comparing whole manifests covers the generated
// keys without listing them.
TEST_F(PackageReader, AVersionThreePackageUpgradedTwiceGetsTheSameIdentities) {
    const auto first = load(legacy_package());
    const auto second = load(legacy_package());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->manifest, second->manifest);
}

TEST_F(PackageReader, HostileLegacyEntriesAreRefusedWithTheirMessages) {
    // Returns a mutation that appends one file entry. Name and data are captured by value because
    // the inner lambda runs later, when expect_cases reaches the case and these parameters are
    // gone.
    const auto extra = [](std::string name, std::string data = "x") {
        return [name, data](PackageParts& p) { p.entries.push_back(file_entry(name, data)); };
    };
    // Entry numbers in messages start at zero: the first eight entries occupy 0 to 7, so an
    // appended one is 8. Adding an entry to legacy_package shifts this number.
    const std::string last = "ZIP entry 8";  // world.json and seven entries come first
    // In the length cases the prefix content/src1/docs/ is 18 bytes, and four 200-byte names with
    // their slashes add 804, giving 822. A last name of 203 bytes makes 1025 and is refused; one
    // of 202 makes 1024 and is accepted. The name "A.TXT. " would share a collision key with
    // a.txt, but its trailing period and space make the path check answer first.
    const std::vector<Case> cases = {
        {"dot-dot", extra("content/../x"), last + " has an unsafe path", kUnsafe},
        {"absolute", extra("/x"), last + " uses an absolute path or backslash", kUnsafe},
        {"drive", extra("C:x"), last + " has an unsafe path", kUnsafe},
        {"drive and backslash", extra("C:\\x"), last + " uses an absolute path or backslash", kUnsafe},
        {"backslash", extra("content\\src1\\docs\\b.txt"), last + " uses an absolute path or backslash", kUnsafe},
        {"empty component", extra("content/src1//docs/b.txt"), last + " has an unsafe path", kUnsafe},
        {"dot component", extra("content/src1/./docs/b.txt"), last + " has an unsafe path", kUnsafe},
        {"device name", extra("content/src1/docs/CON"), last + " has an unsafe path", kUnsafe},
        {"device name with extension", extra("content/src1/docs/nul.txt"), last + " has an unsafe path", kUnsafe},
        {"trailing dot", extra("content/src1/docs/b."), last + " has an unsafe path", kUnsafe},
        {"trailing space", extra("content/src1/docs/b "), last + " has an unsafe path", kUnsafe},
        {"1,025 bytes",
         extra("content/src1/docs/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/" +
               std::string(200, 'c') + "/" + std::string(200, 'd') + "/" + std::string(203, 'e')),
         last + " has an unsafe path", kUnsafe},
        {"1,024 bytes",
         extra("content/src1/docs/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/" +
               std::string(200, 'c') + "/" + std::string(200, 'd') + "/" + std::string(202, 'e')),
         "accepted"},
        {"33 components",
         [](auto& p) {
             // Three components plus thirty make 33, one above the limit; the next case adds 29
             // and reaches 32.
             std::string name = "content/src1/docs";
             for (int i = 0; i < 30; ++i) name += "/d";
             p.entries.push_back(file_entry(name, "x"));
         },
         last + " has an unsafe path", kUnsafe},
        {"32 components",
         [](auto& p) {
             std::string name = "content/src1/docs";
             for (int i = 0; i < 29; ++i) name += "/d";
             p.entries.push_back(file_entry(name, "x"));
         },
         "accepted"},
        {"241 characters", extra("content/src1/docs/" + std::string(241, 'a')), last + " has an unsafe path", kUnsafe},
        {"240 characters", extra("content/src1/docs/" + std::string(240, 'a')), "accepted"},
        {"link",
         [](auto& p) {
             RawZipEntry link("content/src1/docs/l", "/etc");
             link.unix_mode = kLinkMode;
             p.entries.push_back(link);
             p.entries.push_back(file_entry("content/src1/docs/l/inner", "x"));
         },
         last + " is a symbolic link", kUnsafe},
        {"World.json", extra("World.json", "{}"),
         "ZIP entry \"World.json\" collides with another entry under Windows path rules", kUnsafe},
        {"names equal under the collision key", extra("content/src1/docs/A.TXT. "), last + " has an unsafe path",
         kUnsafe},
        {"names equal in case", extra("content/src1/docs/A.txt"),
         "ZIP entry \"content/src1/docs/A.txt\" collides with another entry under Windows path rules", kUnsafe},
        {"duplicate name", extra("content/src1/docs/a.txt"),
         "ZIP entry \"content/src1/docs/a.txt\" collides with another entry under Windows path rules", kUnsafe},
        // Names are UTF-8 only when flagged; otherwise code page 437, so the same bytes name two files.
        {"same bytes flagged and unflagged",
         [](auto& p) {
             p.entries.push_back(file_entry("content/src1/docs/\xC3\xBC.txt", "x"));
             RawZipEntry flagged("content/src1/docs/\xC3\xBC.txt", "y");
             flagged.flags = 0x800;
             p.entries.push_back(flagged);
         },
         "accepted"},
        {"code page 437 against UTF-8",
         [](auto& p) {
             // Byte 0x81 is ü in code page 437, and C3 BC is ü in UTF-8, which flag 0x800
             // announces. The raw names differ but decode to the same text, so collisions must be
             // looked for in decoded names.
             p.entries.push_back(file_entry("content/src1/docs/\x81.txt", "x"));
             RawZipEntry flagged("content/src1/docs/\xC3\xBC.txt", "y");
             flagged.flags = 0x800;
             p.entries.push_back(flagged);
         },
         "ZIP entry \"content/src1/docs/\xC3\xBC.txt\" collides with another entry under Windows path rules", kUnsafe},
        {"undeclared file", extra("notes.txt"), "ZIP entry \"notes.txt\" is not allowed in a Vantarel package",
         kUnsafe},
        {"undeclared asset", extra("assets/posters/b.png"),
         "ZIP entry \"assets/posters/b.png\" is not a declared poster asset", kUnsafe},
        {"outside the source root", extra("content/src2/x.txt"),
         "content entry \"content/src2/x.txt\" is not below a declared source root", kUnsafe},
        {"parent as a file",
         [](auto& p) {
             // The folder entry is removed first so that the name does not occur as both a folder
             // and a file.
             p.remove("content/src1/");
             p.entries.push_back(file_entry("content/src1", "x"));
         },
         "declared source parent \"content/src1\" must be a directory", kUnsafe},
        {"root as a file",
         [](auto& p) {
             p.remove("content/src1/docs/");
             p.remove("content/src1/docs/a.txt");
             p.entries.push_back(file_entry("content/src1/docs", "x"));
         },
         "declared source \"content/src1/docs\" has the wrong file or directory type"},
        {"missing root", [](auto& p) { p.remove("content/src1/docs/"); },
         "declared source content is missing: content/src1/docs"},
        {"missing asset", [](auto& p) { p.remove("assets/posters/a1.png"); },
         "declared poster assets are missing: assets/posters/a1.png"},
        {"asset parent as a file",
         [](auto& p) {
             p.remove("assets/");
             p.entries.push_back(file_entry("assets", "x"));
         },
         "poster asset parent \"assets\" must be a directory", kUnsafe},
        {"asset of other bytes", [](auto& p) { p.at("assets/posters/a1.png").data[40] ^= 1; },
         "poster asset \"assets/posters/a1.png\" does not match its SHA-256 declaration"},
        {"asset of another size", [](auto& p) { p.at("assets/posters/a1.png").data += "x"; },
         "poster asset \"assets/posters/a1.png\" has the wrong file type or byte size"},
        {"asset with a bad CRC", [](auto& p) { p.at("assets/posters/a1.png").crc = 1; },
         "poster asset \"assets/posters/a1.png\" is unreadable"},
        {"asset of other dimensions",
         [](auto& p) {
             // A different image with its digest declared anew: sha256 matches the new bytes,
             // while the declared dimensions still describe the old image.
             const std::string wide = vantarel::testing::images::as_string(vantarel::testing::images::png(5, 3));
             p.at("assets/posters/a1.png").data = wide;
             p.manifest.world.poster_assets->at(0).sha256 = util::sha256_hex(wide);
         },
         "poster asset \"assets/posters/a1.png\" does not match its declared MIME type or dimensions"},
        {"asset that is no image",
         [](auto& p) {
             // The text has the length of kPng and its own digest is declared, so size and SHA-256
             // both match and only decoding it as an image can refuse it.
             const std::string text(kPng.size(), 'x');
             p.at("assets/posters/a1.png").data = text;
             p.manifest.world.poster_assets->at(0).sha256 = util::sha256_hex(text);
         },
         "poster asset \"assets/posters/a1.png\" is not a valid bounded raster image"},
        {"companion at its limit",
         [](auto& p) { p.entries.push_back(declared_entry("AI_WORLD_BUILD_GUIDE.md", 1048576)); }, "accepted"},
        {"companion over its limit", [](auto& p) { p.entries.push_back(declared_entry("world.schema.json", 1048577)); },
         "world.schema.json is larger than 1048576 bytes", kTooLarge},
        {"companion folder", [](auto& p) { p.entries.push_back(RawZipEntry("validate_world_package.py/")); },
         "validate_world_package.py must be a regular file"},
        {"content file at its limit",
         [](auto& p) { p.entries.push_back(declared_entry("content/src1/docs/big", 134217728)); }, "accepted"},
        {"content file over its limit",
         [](auto& p) { p.entries.push_back(declared_entry("content/src1/docs/big", 134217729)); },
         "content file \"content/src1/docs/big\" is larger than 134217728 bytes", kTooLarge},
        {"content at its total",
         [](auto& p) {
             // Four files of 134217728 bytes make 536870912, exactly the limit. Only the declared
             // size of a.txt is raised, its data stays as it was, and the package is accepted, so
             // the total is counted from declared sizes.
             p.at("content/src1/docs/a.txt").declared_size = 134217728;
             for (int i = 0; i < 3; ++i)
                 p.entries.push_back(declared_entry("content/src1/docs/b" + std::to_string(i), 134217728));
         },
         "accepted"},
        {"content over its total",
         [](auto& p) {
             // Here a.txt keeps its 5 bytes beside four full files: 536870912 + 5 = 536870917.
             // Each file alone is within its own limit, so only the total can refuse the package.
             for (int i = 0; i < 4; ++i)
                 p.entries.push_back(declared_entry("content/src1/docs/b" + std::to_string(i), 134217728));
         },
         "package content exceeds 536870912 bytes", kTooLarge},
        {"no assets but an assets folder",
         [](auto& p) {
             p.manifest.world.poster_assets->clear();
             // The poster has to let go of the asset that was cleared from the list, and the
             // asset's file is removed as well. What remains is the assets folder entry, which is
             // what the message names.
             p.manifest.world.wall_posters[0].presentation->asset_key.reset();
             p.remove("assets/posters/a1.png");
         },
         "ZIP entry \"assets\" is not needed without declared poster assets", kUnsafe},
        {"placeholder source content",
         [](auto& p) {
             // Only the manifest changes: the source no longer claims an archive path, while its
             // content entries stay in the ZIP and become unreferenced.
             p.manifest.world.sources[0].availability = records::world::SourceAvailability::Placeholder;
             p.manifest.world.sources[0].archive_path.clear();
         },
         "the content directory is not referenced by world.json", kUnsafe},
        {"invalid world", [](auto& p) { p.manifest.world.name.clear(); },
         "world.name must contain 1 to 80 non-control characters"},
    };
    expect_cases(cases, legacy_package);
}

TEST_F(PackageReader, ArchiveLimitsHoldAtTheirBoundsAndOneOver) {
    // Makes a mutation that tops the package up to an exact expanded size with one entry named
    // padding. At 1073741824 bytes the size check passes and the undeclared name is refused
    // instead; with one byte more the size check answers.
    const auto expanded_to = [](std::uint64_t total) {
        return [total](PackageParts& p) {
            // Starts with world.json, which is generated from the manifest and is not in entries.
            // The manifest must not change after this point, or the sum would be off.
            std::uint64_t used = p.manifest.to_pretty_json().size();
            for (const auto& e : p.entries) used += e.declared_size.value_or(static_cast<std::uint32_t>(e.data.size()));
            p.entries.push_back(declared_entry("padding", static_cast<std::uint32_t>(total - used)));
        };
    };
    const std::vector<Case> cases = {
        {"expands to exactly 1 GiB", expanded_to(1073741824),
         "ZIP entry \"padding\" is not allowed in a Vantarel package", kUnsafe},
        {"expands one byte beyond", expanded_to(1073741825), "the ZIP expands beyond 1073741824 bytes", kTooLarge},
        {"2 GiB declared in a few bytes",
         [](auto& p) { p.entries.insert(p.entries.begin(), declared_entry("z", 0x80000000u)); },
         "the ZIP expands beyond 1073741824 bytes", kTooLarge},
        {"20,000 entries",
         [](auto& p) {
             // The +1 stands for world.json, which is outside entries: the loop stops at 19999
             // entries, giving 20000 in the archive.
             for (int i = 0; p.entries.size() + 1 < 20000; ++i)
                 p.entries.push_back(file_entry("content/src1/docs/f" + std::to_string(i)));
         },
         "accepted"},
        {"20,001 entries",
         [](auto& p) {
             for (int i = 0; p.entries.size() + 1 < 20001; ++i)
                 p.entries.push_back(file_entry("content/src1/docs/f" + std::to_string(i)));
         },
         "the ZIP contains more than 20000 entries", kTooLarge},
        {"world.json declared over 32 MiB",
         [](auto& p) {
             // An explicit world_json takes the place of the generated one. The JSON text is the
             // ordinary manifest; only the declared size is 32 MiB plus one, so that figure alone
             // is enough for a refusal.
             p.world_json = RawZipEntry("world.json", p.manifest.to_pretty_json());
             p.world_json->declared_size = 33554433;
         },
         "world.json is larger than 33554432 bytes", kTooLarge},
        {"world.json of exactly 32 MiB",
         [](auto& p) {
             std::string text = p.manifest.to_pretty_json();
             // Trailing spaces are JSON whitespace, so the document stays valid while reaching
             // exactly 32 MiB.
             text.resize(33554432, ' ');
             p.world_json = RawZipEntry("world.json", text, true);
         },
         "accepted"},
        {"world.json inflating past its declared size",
         [](auto& p) {
             std::string text = p.manifest.to_pretty_json();
             // 40 << 20 is 41943040 bytes, above the limit of 33554432, while the entry declares
             // 1000. The declared size would pass, so the limit also has to be applied to the
             // bytes that actually come out.
             text.resize(40u << 20, ' ');
             p.world_json = RawZipEntry("world.json", text, true);
             p.world_json->declared_size = 1000;
         },
         "world.json is larger than 33554432 bytes", kTooLarge},
        {"world.json missing", [](auto& p) { p.omit_world_json = true; }, "the required world.json file is missing"},
        {"world.json as a link",
         [](auto& p) {
             p.world_json = RawZipEntry("world.json", "x");
             p.world_json->unix_mode = kLinkMode;
         },
         "world.json must be a regular file"},
        {"world.json nested 100,000 deep",
         [](auto& p) {
             // Nesting like this can exhaust the stack of a parser that recurses without a bound.
             // The test needs an ordinary error back.
             p.world_json = RawZipEntry("world.json", std::string(100000, '[') + std::string(100000, ']'), true);
         },
         "world.json is not valid for the manifest schema: "},
    };
    for (const Case& c : cases) {
        PackageParts parts = legacy_package();
        c.mutate(parts);
        const auto r = load(parts);
        // A message ending in ": " is followed by further detail that the table does not spell
        // out, so it is matched as a prefix. That is why this loop does not go through
        // expect_cases, which compares whole strings.
        if (c.message.ends_with(": ")) {
            EXPECT_TRUE(outcome(r).starts_with(c.message)) << c.name << ": " << outcome(r);
        } else {
            EXPECT_EQ(outcome(r), c.message) << c.name;
        }
        if (!r && c.message != "accepted") {
            EXPECT_EQ(r.error().kind(), c.kind) << c.name;
        }
    }
}

TEST_F(PackageReader, AVersionFivePackageProvesEveryFileAgainstItsIntegrityEntry) {
    const auto loaded = load(v5_package());
    ASSERT_EQ(outcome(loaded), "accepted");
    EXPECT_EQ(loaded->content_file_count, 1u);
    EXPECT_EQ(loaded->directory_count, 2u);  // content and content/docs, both ancestors of the file
    EXPECT_EQ(loaded->content_byte_count, kContent.size());
}

// Cases that alter a file leave the manifest alone, so the file disagrees with its declaration.
// Cases that edit manifest content call testing::seal afterwards; the two with a wrong digest skip
// it, as the mismatch is their point. Entry numbers start at zero here too, and an appended entry
// is 4.
TEST_F(PackageReader, HostileVersionFivePackagesAreRefusedWithTheirMessages) {
    const std::vector<Case> cases = {
        {"undeclared file", [](auto& p) { p.entries.push_back(file_entry("content/docs/other.txt", "x")); },
         "ZIP file \"content/docs/other.txt\" is not declared by integrity.files", kUnsafe},
        {"missing file", [](auto& p) { p.remove(kContentUri); },
         "every integrity.files resource must occur exactly once"},
        {"other bytes", [](auto& p) { p.at(kContentUri).data[0] = 'R'; },
         "resource \"content/docs/readme.txt\" failed SHA-256 verification"},
        {"bad CRC", [](auto& p) { p.at(kContentUri).crc = 7; }, "resource \"content/docs/readme.txt\" is unreadable"},
        {"other size", [](auto& p) { p.at(kContentUri).data += "!"; },
         "resource \"content/docs/readme.txt\" has the wrong byte length"},
        {"declared longer than its data", [](auto& p) { p.at(kContentUri).declared_size = 14; },
         "resource \"content/docs/readme.txt\" has the wrong byte length"},
        {"wrong worldJsonSha256", [](auto& p) { p.manifest.integrity->world_json_sha256[0] ^= 1; },
         "integrity.worldJsonSha256 does not match canonical world.json content"},
        {"wrong rootDigest", [](auto& p) { p.manifest.integrity->root_digest = std::string(64, '0'); },
         "integrity.rootDigest does not bind the complete snapshot"},
        {"unneeded folder", [](auto& p) { p.entries.push_back(RawZipEntry("extra/")); },
         "ZIP directory \"extra\" is not required by an integrity-bound resource", kUnsafe},
        {"link", [](auto& p) { p.at(kContentUri).unix_mode = kLinkMode; }, "ZIP entry 3 is a link", kUnsafe},
        {"World.json", [](auto& p) { p.entries.push_back(file_entry("WORLD.JSON", "{}")); },
         "ZIP entry \"WORLD.JSON\" collides under Windows path rules", kUnsafe},
        {"unsafe path", [](auto& p) { p.entries.push_back(file_entry("content/../x", "x")); },
         "ZIP entry 4 has an unsafe path", kUnsafe},
        {"companion bound by integrity",
         [](auto& p) {
             // Placed at the front, ahead of the content path in byte order. The reader accepts
             // this companion name in a legacy package, but being listed in integrity.files
             // requires a reference to it.
             p.manifest.integrity->files.insert(p.manifest.integrity->files.begin(),
                                                {"AI_WORLD_BUILD_GUIDE.md", "text/markdown", 1, std::string(64, 'a')});
             testing::seal(p.manifest);
         },
         "integrity resource \"AI_WORLD_BUILD_GUIDE.md\" is not referenced by a chunk, asset, or included source",
         kUnsafe},
        {"extension 9 deep",
         [](auto& p) {
             (*p.manifest.extensions)["org.example.deep"] = testing::tree(std::string(9, '[') + std::string(9, ']'));
             // Nine nested arrays are one level too deep but only 18 bytes long, under a
             // namespaced name, so depth is the one rule broken. Sealing comes after the edit so
             // that the digests match the changed manifest.
             testing::seal(p.manifest);
         },
         "extension \"org.example.deep\" must be namespaced, at most 65536 bytes, and at most 8 levels deep"},
        {"chunk of another world",
         [](auto& p) {
             // The chunk is built to agree with its declaration except for the world id. Its
             // digest, URI and size are all taken from the canonical bytes, so the fields of d
             // must be complete before those bytes are made; a later change would no longer match.
             records::world::WorldChunkDocument d;
             d.format = "vantarel.world-chunk";
             d.format_version = 5;
             d.world_id = testing::kRoomId;  // not this world
             d.room_id = testing::kRoomId;
             d.chunk_id = testing::kChunkId;
             d.objects = p.manifest.world.objects;
             const std::string bytes = d.canonical_bytes();
             const std::string digest = util::sha256_hex(bytes);
             auto& chunk = p.manifest.world.spatial_chunks->at(0);
             chunk.uri = "chunks/sha256-" + digest + ".json";
             chunk.media_type = std::string(kChunkMediaType);
             chunk.sha256 = digest;
             chunk.size_bytes = bytes.size();
             // The objects now live in the chunk, so the inline list is emptied. They were copied
             // into d before this, so the order of the two steps matters.
             p.manifest.world.objects.clear();
             p.manifest.integrity->files.insert(p.manifest.integrity->files.begin(),
                                                {*chunk.uri, *chunk.media_type, bytes.size(), digest});
             testing::seal(p.manifest);
             p.entries.push_back(file_entry(*chunk.uri, bytes));
         },
         "external chunk \"chunks/sha256-"},
    };
    for (const Case& c : cases) {
        PackageParts parts = v5_package();
        c.mutate(parts);
        const auto r = load(parts);
        // The digest inside the message is not written in the table, so both ends are compared and
        // the middle is skipped.
        if (c.message.ends_with("sha256-")) {
            EXPECT_TRUE(outcome(r).starts_with(c.message) &&
                        outcome(r).ends_with(" belongs to a different snapshot or chunk"))
                << c.name << ": " << outcome(r);
        } else {
            EXPECT_EQ(outcome(r), c.message) << c.name;
        }
        if (!r && c.message != "accepted") {
            EXPECT_EQ(r.error().kind(), c.kind) << c.name;
        }
    }
}

TEST_F(PackageReader, TheChosenFileMustBeARegularReadableArchive) {
    // A path that does not exist is a storage error from reading metadata, whereas a path of the
    // wrong type gets a message of its own.
    EXPECT_EQ(outcome(load_and_validate_world_package(dir_ / "absent")), "storage io: read_package_metadata");
    EXPECT_EQ(outcome(load_and_validate_world_package(dir_.path())), "the selected package is not a regular file");
    const auto fifo = dir_ / "fifo";
    // Opening a FIFO for reading normally blocks until a writer appears, so a loader that did so
    // before checking the file type would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(outcome(load_and_validate_world_package(fifo)), "the selected package is not a regular file");
    // The link exists but its target does not. The result is the message for a wrong file type,
    // not the storage error that an absent path gives.
    std::filesystem::create_symlink(dir_ / "gone", dir_ / "dangling");
    EXPECT_EQ(outcome(load_and_validate_world_package(dir_ / "dangling")),
              "the selected package is not a regular file");
    std::filesystem::create_directory(dir_ / "folder");
    std::filesystem::create_symlink(dir_ / "folder", dir_ / "to-folder");
    EXPECT_EQ(outcome(load_and_validate_world_package(dir_ / "to-folder")),
              "the selected package is not a regular file");

    const auto package = dir_ / "real.vantarel";
    legacy_package().writer().write(package);
    // Links are followed, not refused: a link to a regular package file loads like the file
    // itself.
    std::filesystem::create_symlink(package, dir_ / "to-package");
    EXPECT_EQ(outcome(load_and_validate_world_package(dir_ / "to-package")), "accepted");

    EXPECT_EQ(outcome(load_bytes("")), "the selected file is not a readable ZIP archive");
    EXPECT_EQ(outcome(load_bytes("not a zip at all")), "the selected file is not a readable ZIP archive");
    // A byte order mark is not skipped, so the brace behind it does not mark the file as JSON. The
    // next check pushes the brace beyond the bytes that the probe reads, with the same result.
    EXPECT_EQ(outcome(load_bytes("\xEF\xBB\xBF{}")), "the selected file is not a readable ZIP archive");
    EXPECT_EQ(outcome(load_bytes(std::string(64, ' ') + "{}")), "the selected file is not a readable ZIP archive");

    // Sparse files: only their length is looked at before the archive is opened.
    const auto sparse = dir_ / "sparse.vantarel";
    // resize_file needs an existing file, so an empty one is created first.
    std::ofstream(sparse).close();
    // Exactly 1 GiB passes the length check and fails only as a ZIP; the extra byte below changes
    // the message.
    std::filesystem::resize_file(sparse, 1073741824);
    EXPECT_EQ(outcome(load_and_validate_world_package(sparse)), "the selected file is not a readable ZIP archive");
    std::filesystem::resize_file(sparse, 1073741825);
    const auto too_big = load_and_validate_world_package(sparse);
    EXPECT_EQ(outcome(too_big), "the ZIP file is larger than 1073741824 bytes");
    EXPECT_EQ(too_big.error().kind(), kTooLarge);
}

TEST_F(PackageReader, StandaloneWorldDocuments) {
    // A legacy world without references to packed data: the source is a placeholder with no
    // archive path, and neither the poster nor the asset list names an asset. These have to go
    // because a standalone document has no archive to hold the data.
    const auto placeholder_world = [] {
        WorldPackageManifest m = testing::valid_legacy_world();
        m.world.sources[0].availability = records::world::SourceAvailability::Placeholder;
        m.world.sources[0].archive_path.clear();
        m.content_mode = records::package::PackageContentMode::WithSources;
        m.world.wall_posters[0].presentation->asset_key.reset();
        m.world.poster_assets->clear();
        return m;
    };
    const auto loaded = load_bytes("\n\t " + placeholder_world().to_pretty_json());
    ASSERT_EQ(outcome(loaded), "accepted");
    EXPECT_TRUE(loaded->standalone);
    EXPECT_TRUE(loaded->poster_asset_bytes.empty());
    EXPECT_EQ(loaded->content_file_count + loaded->directory_count + loaded->content_byte_count, 0u);
    ASSERT_TRUE(loaded->manifest.world.id);  // upgraded
    EXPECT_EQ(outcome(load_bytes(placeholder_world().to_pretty_json())), "accepted");

    auto included = placeholder_world();
    // An absent availability counts as included, so with its archive path this source refers to
    // content again.
    included.world.sources[0].availability.reset();
    included.world.sources[0].archive_path = "content/src1/docs";
    EXPECT_EQ(
        outcome(load_bytes(included.to_pretty_json())),
        "standalone world.json references assets or content; use a .vantarel ZIP containing those declared resources");
    EXPECT_EQ(
        outcome(load_bytes(testing::valid_legacy_world().to_pretty_json())),
        "standalone world.json references assets or content; use a .vantarel ZIP containing those declared resources");

    std::string padded = placeholder_world().to_pretty_json();
    padded.resize(33554432, ' ');
    EXPECT_EQ(outcome(load_bytes(padded)), "accepted");
    padded += ' ';
    EXPECT_EQ(outcome(load_bytes(padded)), "standalone world.json is larger than 33554432 bytes");

    EXPECT_TRUE(outcome(load_bytes("{\"format\": 1}"))
                    .starts_with("standalone world.json is not valid for the manifest schema: "));

    // Version 5: the integrity record first, then what a standalone document may not reference.
    WorldPackageManifest v5 = v5_package().manifest;
    EXPECT_EQ(
        outcome(load_bytes(v5.to_pretty_json())),
        "standalone world.json references chunks, assets, or content; use a .vantarel ZIP containing those declared resources");
    v5.integrity->root_digest = std::string(64, '0');
    EXPECT_EQ(outcome(load_bytes(v5.to_pretty_json())), "integrity.rootDigest does not bind the complete snapshot");

    // Sources without availability fail the world's content-mode rule, which holds here too.
    WorldPackageManifest layout = v5_package().manifest;
    // Prepares a world that breaks the content-mode rule through its availability: the payload URI
    // and the integrity files are gone, but the source is not yet marked Placeholder.
    layout.content_mode = records::package::PackageContentMode::LayoutOnly;
    layout.world.sources[0].uri.reset();
    layout.world.sources[0].availability.reset();
    layout.integrity->files.clear();
    testing::seal(layout);
    EXPECT_EQ(outcome(load_bytes(layout.to_pretty_json())),
              "formatVersion 4 or newer layout_only requires placeholder sources, no source payload URI, and "
              "shared-source-placements when objects reuse a source");
    layout.world.sources[0].availability = records::world::SourceAvailability::Placeholder;
    // Sealed again because the availability has changed since the last seal and the digests have
    // to match the edited world.
    testing::seal(layout);
    const auto v5_loaded = load_bytes(layout.to_pretty_json());
    EXPECT_EQ(outcome(v5_loaded), "accepted");
    EXPECT_TRUE(v5_loaded && v5_loaded->standalone);
}

TEST_F(PackageReader, TheProbeLooksAtTheFirstSixtyFourBytesOnly) {
    const auto probe = [&](const std::string& bytes) {
        const auto path = dir_ / "probe";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return open_selected_package_file(path);
    };
    // With 63 spaces the brace is byte 64, the last one looked at; with 64 spaces it is byte 65
    // and goes unseen. True means the file is taken as a standalone JSON document, and the array
    // case below shows that an opening bracket does not qualify.
    EXPECT_EQ(*probe(std::string(63, ' ') + "{"), true);
    EXPECT_EQ(*probe(std::string(64, ' ') + "{"), false);
    EXPECT_EQ(*probe(" \f\r\n\t["), false);
    EXPECT_EQ(*probe(""), false);
    EXPECT_EQ(*probe("PK\x03\x04"), false);
}

}  // namespace
}  // namespace vantarel::package
