// Managed file commands through the real dispatcher against the bare disk operation they wrap, in the
// same run: `copy_managed_box` of a folder of 10,000 files (the undo image, the box checks, the copy
// with its fingerprint on the blocking pool, the registration and the commit) against
// `copy_managed_entry_in_place` of the same folder. Each round times one of each, in alternating order,
// after a `sync -f`; every copy is taken away again before the next, untimed (the command's source row
// and box stay, a few rows more for each round's undo image). Prints the median of each
// and their ratio.
//
//   vantarel_bench_managed_commands_bench [rounds]   (VANTAREL_BENCH_DIR picks the scratch folder's parent)

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "dispatch/workspace_selections.hpp"
#include "managed_fs/managed_reverts.hpp"
#include "managed_fs/managed_trees.hpp"
#include "storage/database/database.hpp"
#include "storage/registration/source_registration.hpp"
#include "support/command_program.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;

constexpr int kFiles = 10'000;
constexpr int kFilesPerFolder = 100;

double seconds(const fs::path& root, const std::function<void()>& work) {
    if (std::system(("sync -f '" + root.string() + "'").c_str()) != 0) std::exit(1);
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Program : bench::CommandProgram {
    using CommandProgram::CommandProgram;

    // The fingerprint the last command recorded with its undo entry.
    storage::ManagedDigest copied_fingerprint() {
        auto hold = state->write_gate->acquire().get();
        const auto& change = hold.undo_slot()->disk_change;
        return std::get<storage::CopiedTreeChange>(change->change).fingerprint;
    }
};

void write_tree(const fs::path& folder) {
    const std::string content(512, 'x');
    for (int i = 0; i < kFiles; ++i) {
        const fs::path sub = folder / ("part-" + std::to_string(i / kFilesPerFolder));
        if (i % kFilesPerFolder == 0) fs::create_directories(sub);
        std::ofstream(sub / ("file-" + std::to_string(i) + ".txt"), std::ios::binary) << content << i;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path dir = bench::new_scratch_folder("managed-commands");
    {
        Program program(dir);
        const fs::path root = *program.state->managed_root;
        const fs::path folder = root / "Big";
        write_tree(folder);
        const storage::SourceRegistration registration{folder, "", records::SourceKind::Directory, true, {}, {}};
        const std::string box =
            bench::must_have(
                storage::register_folder_source(program.state->managed_root, *program.state->database, registration),
                "registration")
                .box_id;
        const std::string arguments = R"({"id":")" + box + R"(","revision":1})";

        std::vector<double> command_times, bare_times;
        for (int round = 0; round < rounds; ++round) {
            const auto through_dispatcher = [&] {
                command_times.push_back(seconds(root, [&] { program.call("copy_managed_box", arguments); }));
                // The copy goes again; its source row stays and takes the next round's copy too.
                bench::must_have(managed_fs::revert_created_tree(root, root / "Big (1)", program.copied_fingerprint()),
                                 "removal");
            };
            const auto bare = [&] {
                managed_fs::CreatedTree copy;
                bare_times.push_back(seconds(root, [&] {
                    copy = bench::must_have(managed_fs::copy_managed_entry_in_place(root, folder), "copy");
                }));
                bench::must_have(managed_fs::revert_created_tree(root, copy.path, copy.fingerprint), "removal");
            };
            if (round % 2 == 0) {
                through_dispatcher();
                bare();
            } else {
                bare();
                through_dispatcher();
            }
        }
        const double command = median(command_times);
        const double plain = median(bare_times);
        std::printf("copy of a %d-file folder, median of %d rounds\n", kFiles, rounds);
        std::printf("  copy_managed_box through the dispatcher  %8.3f s\n", command);
        std::printf("  copy_managed_entry_in_place               %8.3f s\n", plain);
        std::printf("  ratio                                     %8.2f (goal <= 1.20)\n", command / plain);
    }
    fs::remove_all(dir);
    return 0;
}
