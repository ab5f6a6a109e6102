#pragma once
// A started workspace with helpers for registering boxes inside and outside its managed root, shared by
// the tests of managed boxes in storage and in the use cases.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "startup_test_support.hpp"
#include "storage/registration/source_registration.hpp"

namespace vantarel::storage::testing {

class ManagedBoxesTest : public StartedStorageTest {
protected:
    std::filesystem::path root() { return *state.managed_root; }
    std::string world() { return one(pool(), "SELECT id FROM rooms ORDER BY sort_order, created_at LIMIT 1"); }
    RegisteredBox add(const std::filesystem::path& path, records::SourceKind kind, bool managed) {
        SourceRegistration r{path, world(), kind, managed, std::nullopt, std::nullopt};
        auto box = register_folder_source(state.managed_root, pool(), r);
        EXPECT_TRUE(box) << box.error().log_text();
        return box ? *box : RegisteredBox{};
    }
    template <class F>
    auto in_transaction(F&& body) {
        return run_in_immediate_transaction(pool(), std::forward<F>(body));
    }
    static ErrorKind kind(const auto& result) { return result ? ErrorKind::Io : result.error().kind(); }
};

}  // namespace vantarel::storage::testing
