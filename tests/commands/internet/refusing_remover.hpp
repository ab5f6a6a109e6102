#pragma once
// A session-root remover that refuses one folder, as while a file in it is held open (CI runs as root, so
// no mode could make a removal fail). What it refuses lives in shared state: the service it is given to
// can outlive the fixture that set it up (the fixture's base class still holds the service).

#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

#include "internet/internet_sessions.hpp"
#include "managed_fs/import_cleanup.hpp"

namespace vantarel::testing {

class RefusingRemover {
public:
    internet::FolderRemover remover() const {
        return [held = held_](const std::filesystem::path& p) {
            std::lock_guard hold(held->lock);
            return p == held->folder ? EBUSY : managed_fs::remove_tree(p);
        };
    }
    // From now on removing `folder` fails.
    void hold_open(std::filesystem::path folder) {
        std::lock_guard hold(held_->lock);
        held_->folder = std::move(folder);
    }

private:
    struct Held {
        std::mutex lock;
        std::filesystem::path folder;
    };
    std::shared_ptr<Held> held_ = std::make_shared<Held>();
};

}  // namespace vantarel::testing
