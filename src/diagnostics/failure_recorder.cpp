#include "diagnostics/failure_recorder.hpp"

#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>

#include "diagnostics/backtrace.hpp"
#include "diagnostics/service.hpp"
#include "error/fatal.hpp"

namespace vantarel::diagnostics {
namespace {

constexpr std::array<int, 5> kFatalSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

FailureHandler g_previous_handler = nullptr;
std::array<struct sigaction, kFatalSignals.size()> g_previous_actions{};
// Aligned: mold 1.10 can place a program's only thread-local byte outside its read-only-after-relocation
// segment, and the loader then refuses the program.
alignas(8) thread_local bool t_recording = false;

void write_record(const FailureInfo& info) {
    // A failure inside the recorder itself is not recorded again.
    if (t_recording) return;
    t_recording = true;
    if (auto service = process_diagnostics()) {
        // The error records posted before the failure come first, if the log's thread writes them soon.
        (void)flush_error_records(std::chrono::seconds(1));
        const std::string message(info.message ? *info.message : kFailureWithoutText);
        std::string location = "location=";
        if (info.file.empty()) {
            location += "unknown";
        } else {
            location += info.file;
            location += ":" + std::to_string(info.line) + ":" + std::to_string(info.column);
        }
        service->record_if_lock_free(kFailureOrigin, kFailureContext, message, location, capture_backtrace());
    }
    t_recording = false;
}

void recorder(const FailureInfo& info) {
    write_record(info);
    (g_previous_handler ? g_previous_handler : &default_failure_handler)(info);
}

[[noreturn]] void on_terminate() {
    std::string text;
    bool has_text = false;
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            text = std::string("uncaught exception: ") + e.what();
            has_text = true;
        } catch (...) {
        }
    }
    FailureInfo info;
    if (has_text) info.message = text;
    raise_failure(info);
}

const char* signal_name(int signal) {
    switch (signal) {
    case SIGSEGV: return "fatal signal SIGSEGV (invalid memory access)";
    case SIGABRT: return "fatal signal SIGABRT (abort)";
    case SIGBUS: return "fatal signal SIGBUS (bus error)";
    case SIGFPE: return "fatal signal SIGFPE (arithmetic error)";
    case SIGILL: return "fatal signal SIGILL (illegal instruction)";
    default: return "fatal signal";
    }
}

// Best effort: the log write is not async-signal-safe, but the process is ending anyway, and the
// lock wait is bounded. A handler that was there before (a sanitizer's, say) then gets the signal;
// otherwise the process ends with the failure exit status.
void on_signal(int signal, siginfo_t* info, void* context) {
    FailureInfo failure;
    failure.message = signal_name(signal);
    write_record(failure);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        if (kFatalSignals[i] != signal) continue;
        const struct sigaction& previous = g_previous_actions[i];
        if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN &&
            previous.sa_handler) {
            previous.sa_handler(signal);
            return;
        }
    }
    default_failure_handler(failure);
}

// An alternate stack, so a stack overflow of the installing thread can still be recorded. It is mapped
// for that thread and released when the thread ends: switched off first, so that nothing (AddressSanitizer
// unmaps whatever alternate stack a thread has when it ends) ever frees it a second time.
class AlternateStack {
public:
    static constexpr std::size_t kSize = 64 * 1024;

    AlternateStack() {
        void* mapped = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return;
        stack_t stack{};
        stack.ss_sp = mapped;
        stack.ss_size = kSize;
        if (::sigaltstack(&stack, nullptr) != 0) {
            ::munmap(mapped, kSize);
            return;
        }
        base_ = mapped;
    }
    AlternateStack(const AlternateStack&) = delete;
    AlternateStack& operator=(const AlternateStack&) = delete;
    ~AlternateStack() {
        if (!base_) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(base_, kSize);
    }

private:
    void* base_ = nullptr;
};

void install_signal_handlers() {
    thread_local AlternateStack alternate_stack;

    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_sigaction = &on_signal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        ::sigaction(kFatalSignals[i], &action, &g_previous_actions[i]);
    }
}

}  // namespace

void install_failure_recorder() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_previous_handler = replace_failure_handler(&recorder);
        std::set_terminate(&on_terminate);
        install_signal_handlers();
    });
}

}  // namespace vantarel::diagnostics
