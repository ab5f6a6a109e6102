#pragma once
// An output stream whose text can be read while another thread writes to it: the loopback host's address
// line, printed on the host's thread and read by the test or benchmark that started it.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

namespace vantarel::testing {

class CapturedOutput : private std::streambuf, public std::ostream {
public:
    CapturedOutput() : std::ostream(static_cast<std::streambuf*>(this)) {}

    std::string text() const {
        std::lock_guard lock(mutex_);
        return text_;
    }
    // Waits until a complete line has been written; false when none came in time.
    bool wait_line(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, wait, [&] { return text_.find('\n') != std::string::npos; });
    }

private:
    int overflow(int c) override {
        if (c == std::streambuf::traits_type::eof()) return 0;
        char ch = static_cast<char>(c);
        xsputn(&ch, 1);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        {
            std::lock_guard lock(mutex_);
            text_.append(s, static_cast<std::size_t>(n));
        }
        changed_.notify_all();
        return n;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
};

}  // namespace vantarel::testing
