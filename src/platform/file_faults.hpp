#pragma once
// A seam through which tests make single file-system steps fail with a chosen error number, so that a
// failure which file permissions cannot produce for every user (root reads, writes and removes
// everything) takes the product's own failure path. The product asks `injected_file_fault` just before
// each step it guards; in a build without test hooks the answer is always 0 and the arming calls below
// are not defined, so nothing outside a test program can switch a fault on.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vantarel::platform {

enum class FileStep : std::uint8_t {
    CreateFile,       // creating a new file (a temporary sibling included)
    WriteFile,        // writing bytes to a file
    FlushFile,        // flushing a file to the disk
    CloseFile,        // closing a written file
    Rename,           // moving an entry to another name, replacing or not
    FlushFolder,      // flushing a folder's entries to the disk
    CreateFolder,     // making a folder
    OpenFolder,       // opening a folder to read it
    Remove,           // removing a file or an empty folder
    FlushFileSystem,  // flushing a whole file system (syncfs)
    // Reading the changes a folder watcher's system queue holds: a fault (whatever its error number)
    // loses the changes of one read, as when that queue overflows.
    ReadWatchEvents,
    // Only in a FileFault: every step above that changes the disk or makes it durable (all but
    // OpenFolder and ReadWatchEvents), so that a test can fail the first, second, ... step of an
    // operation whatever it is.
    AnyChange,
};

// 0 when `step` on `path` may go ahead; otherwise the error number a test armed for it. `path` may be a
// whole path or the single name an at-call uses: faults match its last component.
int injected_file_fault(FileStep step, std::string_view path);

// ---- for tests; defined only in builds with VANTAREL_TEST_HOOKS ----------------------------------------

struct FileFault {
    FileStep step;
    int error;                // the errno the step fails with
    std::string name = {};    // only steps on an entry of this name; empty: every entry
    unsigned pass_first = 0;  // matching steps that still succeed before the first failure
    bool once = false;        // fail one matching step only; otherwise every one after `pass_first`
    // Runs just before a step this fault would fail, in place of the failure when `error` is 0: a test
    // changes the disk there as another program would between a check and the action.
    std::function<void()> before = {};
};

// Arms a fault for its lifetime; several may be armed at once and the first armed that matches wins.
class ScopedFileFault {
public:
    explicit ScopedFileFault(FileFault fault);
    ~ScopedFileFault();
    ScopedFileFault(const ScopedFileFault&) = delete;
    ScopedFileFault& operator=(const ScopedFileFault&) = delete;

    // How many steps this fault has failed (or run `before` for) so far.
    unsigned failures() const;
    // How many matching steps it has seen, failed or not.
    unsigned steps() const;

private:
    std::uint64_t id_;
};

}  // namespace vantarel::platform
