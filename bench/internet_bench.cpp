// The guarded HTTPS client and the HTTP cache: a 32 MiB fetch from the HTTPS test server against the
// curl program on the same address in the same run; a cache hit against a plain hash-map lookup; a
// verified 1 MiB package-file hit against one SHA-256 of the same bytes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "internet/http_cache.hpp"
#include "internet/https_client.hpp"
#include "internet/package_files.hpp"
#include "support/https_test_server.hpp"
#include "util/sha.hpp"

namespace {
using namespace vantarel;

constexpr std::size_t kBigBytes = 32 * 1024 * 1024;
constexpr std::size_t kFileBytes = 1024 * 1024;

// Built on the first call and kept until the program exits, so the benchmarks that use it talk to
// one server on one port.
testing::HttpsTestServer& server() {
    static testing::HttpsTestServer s;
    return s;
}

// Constructing one registers the 32 MiB answer under /big. Each transfer benchmark holds its own
// function-local static, so the route is set before its timed loop, whichever benchmark runs first
// or alone.
struct Served {
    Served() {
        server().route("/big", testing::answer_with(testing::http_answer(
                                   200, std::string(kBigBytes, 'b'), "Content-Type: application/octet-stream\r\n")));
    }
};

// The resolver ignores the host and port it is given and always answers 127.0.0.2. The admitted
// address must stay equal to that answer, and the CA file is the test certificates' own.
internet::HttpsClient client() {
    internet::HttpsClientOptions options;
    options.resolver = [](std::string_view, std::uint16_t) {
        return Result<std::vector<internet::IpAddress>>(std::vector{internet::IpAddress::v4(127, 0, 0, 2)});
    };
    options.admitted_address = internet::IpAddress::v4(127, 0, 0, 2);
    options.ca_file = testing::TestCertificates::get().ca_file();
    return internet::HttpsClient(std::move(options));
}

void BM_FetchPublicResource32MiB(benchmark::State& state) {
    static Served served;
    const auto https = client();
    const auto address = *url::parse(server().url("bench.test", "/big"));
    for (auto _ : state) {
        auto outcome = https.fetch_public_resource({address, "*/*", kBigBytes, std::nullopt});
        // The failure test comes first because the outcome may only be dereferenced when it holds
        // a value. The size test keeps a short body from counting as a full transfer.
        if (!outcome || std::get<internet::Fetched>(*outcome).body.size() != kBigBytes)
            state.SkipWithError("fetch failed");
        benchmark::DoNotOptimize(outcome);
    }
    // Ten iterations report 335,544,320 bytes, from which the library derives the throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigBytes));
}
// Wall time is needed because waiting on the socket uses no CPU time in the measured thread.
BENCHMARK(BM_FetchPublicResource32MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The curl program on the same address, pinned the same way; its process start is part of its time.
void BM_CurlProgram32MiB(benchmark::State& state) {
    static Served served;
    const std::string port = std::to_string(server().port());
    // With -f an HTTP error status gives a non-zero exit, which the loop reports as an error. The
    // --resolve entry matches on name and port together, so both must equal those in the URL.
    const std::string command = "curl -s -f -o /dev/null --cacert '" + testing::TestCertificates::get().ca_file() +
                                "' --resolve bench.test:" + port + ":127.0.0.2 https://bench.test:" + port + "/big";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBigBytes));
}
BENCHMARK(BM_CurlProgram32MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Hashing the decimal text gives repeatable 64-character keys, so key_of(500) later equals the key
// inserted for 500.
std::string key_of(int i) { return util::sha256_hex(std::to_string(i)); }

void BM_HttpCacheGetBodyHit(benchmark::State& state) {
    internet::HttpCache cache;
    // All 1,000 entries share this one 16-byte buffer, so the entries differ only in their keys.
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(16, 0);
    for (int i = 0; i < 1000; ++i) cache.insert_body(key_of(i), bytes, 16);
    // Computed before the loop so that the SHA-256 is not timed with the lookup.
    const std::string key = key_of(500);
    for (auto _ : state) benchmark::DoNotOptimize(cache.get_body(key));
}
BENCHMARK(BM_HttpCacheGetBodyHit);

void BM_UnorderedMapLookup(benchmark::State& state) {
    std::unordered_map<std::string, internet::SharedBytes> map;
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(16, 0);
    for (int i = 0; i < 1000; ++i) map.emplace(key_of(i), bytes);
    const std::string key = key_of(500);
    for (auto _ : state) {
        const auto found = map.find(key);
        // The key for 500 is among 0 to 999, so found is a real entry. Copying the value adds the
        // cost of taking shared ownership to the baseline.
        internet::SharedBytes copy = found->second;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_UnorderedMapLookup);

const std::vector<std::uint8_t>& file_bytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> b(kFileBytes);
        // The cast keeps the low eight bits: i = 2 gives 262, stored as 6. As 131 is odd, every
        // run of 256 bytes holds each value once.
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 131);
        return b;
    }();
    return bytes;
}

void BM_FetchPackageFileHit1MiB(benchmark::State& state) {
    const auto https = client();
    internet::FetchCache cache;
    // The same digest is the cache key and the value passed to the fetch, so the two must come
    // from the same bytes.
    const std::string digest = util::sha256_hex(util::ByteView(file_bytes()));
    cache.cache.insert_body(digest, std::make_shared<const std::vector<std::uint8_t>>(file_bytes()), kFileBytes);
    const auto address = *url::parse("https://bench.test/never-asked.bin");
    for (auto _ : state) {
        auto bytes =
            internet::fetch_package_file(https, cache, address, digest, "application/octet-stream", kFileBytes);
        if (!bytes) state.SkipWithError("no hit");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_FetchPackageFileHit1MiB)->Unit(benchmark::kMicrosecond);

void BM_Sha256Of1MiB(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(util::sha256_hex(util::ByteView(file_bytes())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_Sha256Of1MiB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
