// The directory watcher on Linux: one inotify watch per folder.
//
// Folders are reached only through directory handles opened with O_NOFOLLOW, starting from a handle
// on the root, and each watch is placed on the handle itself (through its /proc/self/fd entry), so a
// link swapped in for a folder between listing and watching is never followed. Without /proc the
// watch falls back to the folder's path with IN_DONT_FOLLOW.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/file_faults.hpp"
#include "platform/watcher.hpp"

namespace vantarel::platform {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                                     IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Errors that mean "this entry is not a folder we can watch", not "watching failed".
bool is_skippable(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == EACCES || error == EPERM;
}

IoError watch_error(int error) {
    if (error == ENOSPC) {
        return IoError::custom(IoKind::QuotaExceeded,
                               "the limit of inotify watches was reached (fs.inotify.max_user_watches)");
    }
    return IoError::from_errno(error);
}

bool is_at_or_below(const std::string& path, const std::string& folder) {
    if (folder.empty()) return true;
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

class InotifyWatcher final : public DirectoryWatcher {
public:
    InotifyWatcher(fs::path root, WatchCallback callback) : root_(std::move(root)), callback_(std::move(callback)) {}
    ~InotifyWatcher() override { stop(); }

    Expected<void, IoError> start() {
        Fd root(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!root) return Unexpected(IoError::last_os_error());
        struct stat st {};
        if (::fstat(root.get(), &st) != 0) return Unexpected(IoError::last_os_error());
        root_device_ = st.st_dev;
        root_inode_ = st.st_ino;
        inotify_fd_ = Fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!inotify_fd_) return Unexpected(IoError::last_os_error());
        wake_fd_ = Fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
        if (!wake_fd_) return Unexpected(IoError::last_os_error());
        use_proc_ = ::access("/proc/self/fd", X_OK) == 0;

        if (auto added = add_tree({}, std::move(root), nullptr); !added) return added;
        thread_ = std::thread([this] { run(); });
        return {};
    }

    void stop() override {
        if (!thread_.joinable()) return;
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake_fd_.get(), &one, sizeof one);
        thread_.join();
    }

private:
    // Watches the folder open on `dir` (at `relative` below the root) and everything below it. With
    // `found`, entries met on the way are reported as created: they appeared before the watch existed.
    Expected<void, IoError> add_tree(const std::string& relative, Fd dir, std::vector<WatchEvent>* found) {
        int wd;
        if (use_proc_) {
            std::string handle = "/proc/self/fd/" + std::to_string(dir.get());
            wd = ::inotify_add_watch(inotify_fd_.get(), handle.c_str(), kWatchMask);
        } else {
            fs::path full = relative.empty() ? root_ : root_ / relative;
            wd = ::inotify_add_watch(inotify_fd_.get(), full.c_str(), kWatchMask | IN_DONT_FOLLOW);
        }
        if (wd < 0) {
            // A sub-folder that vanished or cannot be read is left out; the root itself must be watched.
            if (!relative.empty() && is_skippable(errno)) return {};
            return Unexpected(watch_error(errno));
        }
        paths_[wd] = relative;

        // The folder may not be listable (no read permission); its own events still arrive.
        // A handle of its own: a duplicate would share (and move) the position of `dir`.
        int listing_fd = ::openat(dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* listing = listing_fd < 0 ? nullptr : ::fdopendir(listing_fd);
        if (listing == nullptr) {
            if (listing_fd >= 0) ::close(listing_fd);
            return {};
        }
        Expected<void, IoError> outcome;
        while (dirent* entry = ::readdir(listing)) {
            std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            std::string child = relative.empty() ? std::string(name) : relative + "/" + std::string(name);
            if (found != nullptr) found->push_back({WatchEventKind::Creation, child});
            if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
            Fd child_fd(::openat(dir.get(), entry->d_name, kDirectoryFlags));
            if (!child_fd) {
                if (is_skippable(errno)) continue;
                outcome = Unexpected(watch_error(errno));
                break;
            }
            if (auto added = add_tree(child, std::move(child_fd), found); !added) {
                outcome = std::move(added);
                break;
            }
        }
        ::closedir(listing);
        return outcome;
    }

    // The root again, if it is still the folder the watch started on. No handle on it is kept between
    // events: an open handle would hold back the notice that the root was removed.
    Fd open_root() {
        Fd root(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st {};
        if (!root || ::fstat(root.get(), &st) != 0 || st.st_dev != root_device_ || st.st_ino != root_inode_) {
            return Fd();
        }
        return root;
    }

    // Opens the folder at `relative` below the root, one component at a time, following no link.
    Fd open_below_root(const std::string& relative) {
        Fd current = open_root();
        std::size_t start = 0;
        while (current && start < relative.size()) {
            std::size_t end = relative.find('/', start);
            std::string component = relative.substr(start, end == std::string::npos ? end : end - start);
            current = Fd(::openat(current.get(), component.c_str(), kDirectoryFlags));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return current;
    }

    void forget_tree(const std::string& relative) {
        for (auto it = paths_.begin(); it != paths_.end();) {
            if (is_at_or_below(it->second, relative)) {
                ::inotify_rm_watch(inotify_fd_.get(), it->first);
                it = paths_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void watch_new_folder(const std::string& relative, WatchBatch& batch) {
        Fd dir = open_below_root(relative);
        if (!dir) return;  // gone again, or replaced by something that is not a folder
        if (auto added = add_tree(relative, std::move(dir), &batch.events); !added) {
            batch.error = std::move(added).error();
            batch.rescan_needed = true;
        }
    }

    static void push(WatchBatch& batch, WatchEventKind kind, const std::string& path) {
        // A write usually comes as several identical notifications in a row.
        if (!batch.events.empty() && batch.events.back().kind == kind && batch.events.back().path == path) return;
        batch.events.push_back({kind, path});
    }

    void handle(const inotify_event& event, WatchBatch& batch, bool& overflowed) {
        if (event.mask & IN_Q_OVERFLOW) {
            overflowed = true;
            return;
        }
        auto found = paths_.find(event.wd);
        if (found == paths_.end()) return;  // a watch already forgotten
        if (event.mask & IN_IGNORED) {
            paths_.erase(found);
            return;
        }
        const std::string folder = found->second;
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
            // A sub-folder's own removal is reported by its parent; the root's means the tree is gone.
            if (folder.empty()) {
                batch.rescan_needed = true;
                batch.error = IoError::custom(IoKind::NotFound, "the watched folder was moved or removed");
            }
            return;
        }
        std::string path = folder;
        if (event.len > 0 && event.name[0] != '\0') path = folder.empty() ? event.name : folder + "/" + event.name;

        if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
            push(batch, WatchEventKind::Creation, path);
            if (event.mask & IN_ISDIR) watch_new_folder(path, batch);
        } else if (event.mask & IN_MOVED_FROM) {
            push(batch, WatchEventKind::Removal, path);
            // Its watches would report under the old name; a move back in re-adds them.
            if (event.mask & IN_ISDIR) forget_tree(path);
        } else if (event.mask & IN_DELETE) {
            push(batch, WatchEventKind::Removal, path);
        } else if (event.mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB)) {
            push(batch, WatchEventKind::Modification, path);
        }
    }

    void run() {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            pollfd fds[2] = {{inotify_fd_.get(), POLLIN, 0}, {wake_fd_.get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                deliver_failure(IoError::last_os_error());
                return;
            }
            if (fds[1].revents != 0) return;

            WatchBatch batch;
            bool overflowed = false;
            for (;;) {
                ssize_t length = ::read(inotify_fd_.get(), buffer, sizeof buffer);
                if (length < 0) {
                    if (errno == EINTR) continue;
                    if (errno == EAGAIN) break;
                    deliver_failure(IoError::last_os_error());
                    return;
                }
                // A test's fault here stands for the system's queue overflowing: what this read took is lost.
                if (injected_file_fault(FileStep::ReadWatchEvents, root_.native()) != 0) {
                    overflowed = true;
                    continue;
                }
                for (ssize_t offset = 0; offset < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                    handle(*event, batch, overflowed);
                    offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            if (overflowed) {
                // Folders created while events were lost have no watch yet.
                batch.rescan_needed = true;
                if (Fd root = open_root()) {
                    if (auto added = add_tree({}, std::move(root), nullptr); !added)
                        batch.error = std::move(added).error();
                }
            }
            if (!batch.events.empty() || batch.rescan_needed || batch.error) callback_(std::move(batch));
        }
    }

    void deliver_failure(IoError error) {
        WatchBatch batch;
        batch.rescan_needed = true;
        batch.error = std::move(error);
        callback_(std::move(batch));
    }

    fs::path root_;
    WatchCallback callback_;
    dev_t root_device_ = 0;
    ino_t root_inode_ = 0;
    Fd inotify_fd_;
    Fd wake_fd_;
    bool use_proc_ = true;
    std::unordered_map<int, std::string> paths_;  // watch descriptor → folder relative to the root
    std::thread thread_;
};

}  // namespace

Expected<std::unique_ptr<DirectoryWatcher>, IoError> start_directory_watcher(const std::filesystem::path& root,
                                                                             WatchCallback callback) {
    auto watcher = std::make_unique<InotifyWatcher>(root, std::move(callback));
    VANTAREL_TRY(watcher->start());
    return std::unique_ptr<DirectoryWatcher>(std::move(watcher));
}

}  // namespace vantarel::platform
