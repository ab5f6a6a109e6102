// Managed tree operations against the system tools doing the same work in the same run: a copy in place
// with its fingerprint against `cp -a` + `sha256sum` of every file, taking a copy back (fingerprint
// check and removal) against `sha256sum` + `rm -rf`, an archive against `zip -r -q`, an extraction
// against `unzip -q` + `sync -f`. Prints each time, the ratio to its anchor, the growth of the peak
// resident size, and the copy of a 100,000-entry tree.
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "managed_fs/managed_reverts.hpp"
#include "managed_fs/managed_trees.hpp"
#include "managed_fs/managed_zip_create.hpp"
#include "managed_fs/managed_zip_extract.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;
using namespace vantarel::managed_fs;

// Each timed step starts with nothing left to write back, so no step pays for the one before it.
const fs::path* settle_root = nullptr;

double seconds(const std::function<void()>& work) {
    if (settle_root && std::system(("sync -f '" + settle_root->string() + "'").c_str()) != 0) std::exit(1);
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

template <class T>
T must(Result<T> result, const char* what) {
    if (!result) {
        std::fprintf(stderr, "%s failed: %s\n", what, result.error().log_text().c_str());
        std::exit(1);
    }
    return std::move(*result);
}

long peak_rss_kib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// `files` files of `bytes` each in folders of 100, text that compresses about as well as documents do.
void make_tree(const fs::path& top, int files, std::size_t bytes) {
    std::mt19937 random(7);
    std::string text(bytes, ' ');
    for (int i = 0; i < files; ++i) {
        const fs::path folder = top / ("folder " + std::to_string(i / 100));
        if (i % 100 == 0) fs::create_directories(folder);
        for (char& c : text) c = static_cast<char>("abcdefghij klmnop\n"[random() % 18]);
        std::ofstream(folder / ("file " + std::to_string(i) + ".txt"), std::ios::binary) << text;
    }
}

void row(const char* what, double ours, double anchor) {
    std::printf("| %-44s | %8.3f s | %8.3f s | %5.2f |\n", what, ours, anchor, ours / anchor);
}

}  // namespace

int main() {
    const char* base = std::getenv("VANTAREL_BENCH_DIR");
    std::string pattern = ((base ? fs::path(base) : fs::temp_directory_path()) / "vantarel-managed-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path root = fs::canonical(pattern);
    const fs::path tools = root / ".vantarel" / "bench-tools";
    fs::create_directories(tools);
    settle_root = &root;
    const long rss_before = peak_rss_kib();

    std::printf("| operation | ours | anchor | ratio |\n|---|---|---|---|\n");
    make_tree(root / "Tree", 10'000, 7'300);
    run("sync -f " + quoted(root));
    managed_fs::CreatedTree copy;
    const double copy_time =
        seconds([&] { copy = must(managed_fs::copy_managed_entry_in_place(root, root / "Tree"), "copy"); });
    const double cp_time = seconds([&] {
        run("cp -a " + quoted(root / "Tree") + " " + quoted(tools / "Tree") + " && find " + quoted(tools / "Tree") +
            " -type f -exec sha256sum {} + > /dev/null");
    });
    row("copy in place, 10,000 files, 73 MB", copy_time, cp_time);
    const double revert_time = seconds([&] {
        if (!managed_fs::revert_created_tree(root, copy.path, copy.fingerprint)) std::exit(1);
    });
    const double rm_time = seconds([&] {
        run("find " + quoted(tools / "Tree") + " -type f -exec sha256sum {} + > /dev/null && rm -rf " +
            quoted(tools / "Tree"));
    });
    row("take the copy back (check + remove)", revert_time, rm_time);
    fs::remove_all(root / "Tree");

    make_tree(root / "Docs", 1'203, 77'300);
    run("sync -f " + quoted(root));
    managed_fs::CreatedTree archive;
    const double zip_time =
        seconds([&] { archive = must(managed_fs::zip_folder_on_disk(root, root / "Docs"), "zip"); });
    const double zip_tool =
        seconds([&] { run("cd " + quoted(root / "Docs") + " && zip -r -q " + quoted(tools / "Docs.zip") + " ."); });
    row("zip, 1,203 files, 93 MB", zip_time, zip_tool);
    fs::rename(archive.path, root / "Unpacked.zip");
    const double extract_time =
        seconds([&] { must(managed_fs::extract_zip_on_disk(root, root / "Unpacked.zip"), "extract"); });
    const double unzip_tool = seconds([&] {
        run("unzip -q " + quoted(tools / "Docs.zip") + " -d " + quoted(tools / "Unzipped") + " && sync -f " +
            quoted(tools / "Unzipped"));
    });
    row("extract, 1,203 files, 93 MB", extract_time, unzip_tool);
    fs::remove_all(root / "Docs");
    fs::remove_all(root / "Unpacked");
    fs::remove_all(tools);

    const long rss_growth = peak_rss_kib() - rss_before;
    std::printf("\npeak resident size growth: %.1f MiB (goal < 32 MiB)\n", rss_growth / 1024.0);

    make_tree(root / "Wide", 99'009, 0);
    run("sync -f " + quoted(root));
    const double wide = seconds([&] { must(managed_fs::copy_managed_entry_in_place(root, root / "Wide"), "copy"); });
    std::printf("copy in place of a tree of 100,000 entries (99,009 empty files in 991 folders): %.3f s\n", wide);
    fs::remove_all(root);
    return 0;
}
