// The blocking pool: work runs on one of its threads and its result comes back to the caller; work that
// ends without a result answers the caller's chosen failure instead of leaving it waiting.

#include "dispatch/blocking_pool.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace vantarel::dispatch {
namespace {

TEST(BlockingPool, WorkRunsOnAPoolThreadAndItsResultComesBack) {
    BlockingPool pool(2);
    const auto caller = std::this_thread::get_id();
    auto answer = pool.run(
        [&]() -> Result<std::string> {
            if (std::this_thread::get_id() == caller) return fail(ErrorKind::Io);
            return std::string("done");
        },
        ErrorKind::SourceUnavailable);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "done");
    auto failed =
        pool.run([]() -> Result<void> { return fail(ErrorKind::ManagedRollbackUnsafe); }, ErrorKind::SourceUnavailable);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), ErrorKind::ManagedRollbackUnsafe);
}

TEST(BlockingPool, WorkWithoutAResultAnswersTheCallersKind) {
    BlockingPool pool(1);
    auto threw = pool.run([]() -> Result<int> { throw std::runtime_error("broken"); }, ErrorKind::SourceUnavailable);
    ASSERT_FALSE(threw);
    EXPECT_EQ(threw.error().kind(), ErrorKind::SourceUnavailable);

    pool.join();
    bool ran = false;
    auto stopped = pool.run(
        [&]() -> Result<void> {
            ran = true;
            return {};
        },
        ErrorKind::UndoRestoreFailed);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind(), ErrorKind::UndoRestoreFailed);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vantarel::dispatch
