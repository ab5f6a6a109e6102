#pragma once
// The snapshot block that binds a package to digests, and the publisher signatures over it. These are
// data only: reading checks no digest, name or signature and implies no trust; the package validation
// judges them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "json/codec.hpp"
#include "util/expected.hpp"

namespace vantarel::records::package {

// One resource file that the snapshot binds.
struct IntegrityFileBlueprint {
    std::string uri;
    std::string media_type;
    std::uint64_t size_bytes = 0;
    std::string sha256;

    friend bool operator==(const IntegrityFileBlueprint&, const IntegrityFileBlueprint&) = default;
};

VANTAREL_JSON_RECORD(IntegrityFileBlueprint, field("uri", &Self::uri), field("mediaType", &Self::media_type),
                     field("sizeBytes", &Self::size_bytes), field("sha256", &Self::sha256));

// The array tree of a list of file entries, in list order.
Expected<json::Tree, std::string> integrity_files_to_json_value(std::span<const IntegrityFileBlueprint> files);

struct PublisherSignatureBlueprint {
    std::string algorithm;
    std::string key_id;
    std::optional<std::string> publisher;  // written as null when absent
    std::string signature;

    friend bool operator==(const PublisherSignatureBlueprint&, const PublisherSignatureBlueprint&) = default;
};

VANTAREL_JSON_RECORD(PublisherSignatureBlueprint, field("algorithm", &Self::algorithm), field("keyId", &Self::key_id),
                     field("publisher", &Self::publisher), field("signature", &Self::signature));

struct SnapshotIntegrityBlueprint {
    std::string algorithm;
    std::string canonicalization;
    std::string world_json_sha256;  // over the canonical document without its `integrity` member
    std::vector<IntegrityFileBlueprint> files;
    std::string root_digest;
    std::vector<PublisherSignatureBlueprint> signatures;  // absent reads as empty; always written

    friend bool operator==(const SnapshotIntegrityBlueprint&, const SnapshotIntegrityBlueprint&) = default;
};

VANTAREL_JSON_RECORD(SnapshotIntegrityBlueprint, field("algorithm", &Self::algorithm),
                     field("canonicalization", &Self::canonicalization),
                     field("worldJsonSha256", &Self::world_json_sha256), field("files", &Self::files),
                     field("rootDigest", &Self::root_digest), field("signatures", &Self::signatures).with_default(),
                     min_elements(5));

}  // namespace vantarel::records::package
