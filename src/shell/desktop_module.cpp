#include "shell/desktop_module.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/companion_files.hpp"

namespace vantarel::shell {

namespace {

Expected<const DesktopModule*, std::string> load_beside_program() {
    // Only the program's own companion, never a file found through the loader's search path.
    const std::filesystem::path file = platform::companion_file(kDesktopModuleFile);
    const auto failure = [&file](const std::string& why) {
        return Unexpected("Vantarel could not load its desktop host " + file.string() + ": " + why);
    };
    // Every symbol is bound now, so a module from another build fails here rather than mid-run.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        return failure(why ? why : "unknown error");
    }
    auto* entry = reinterpret_cast<DesktopModuleEntry*>(::dlsym(handle, kDesktopModuleEntry));
    const DesktopModule* module = entry ? entry() : nullptr;
    if (module == nullptr || module->interface_version != kDesktopModuleInterface || !module->display_available ||
        !module->make_shell) {
        ::dlclose(handle);
        return failure("it is not the desktop host of this program");
    }
    return module;
}

// JavaScriptCore sizes the web process's heap from the machine's memory: on a machine of 16 GB or more
// it lets the heap grow to about four times the live objects before a full collection, and the room's
// per-frame garbage (three.js's matrices, uniforms and look-ups) piles up to that. Told of a 1 GiB
// machine it collects at 2, 1.5 or 1.24 times the live objects (as the web process passes a quarter and
// a half of that figure) and at 32 MB at the least. The figure is a hint, not a limit: each collection
// sets the next from the objects still alive, so a world or document that needs more still gets it,
// only collected more often. 1 GiB holds the web process of the largest world the room draws (500 boxes:
// about 600 MB resident), so the collector never works as on a machine that world has already filled.
constexpr const char* kJavaScriptMachineMemory = "JSC_forceRAMSize";
constexpr const char* kJavaScriptMachineMemoryBytes = "1073741824";

// WebKit paints the page's layers on worker threads (two here), each drawing through a GL context of its
// own. Where the machine has no GPU render node, every one of those contexts is Mesa's software renderer,
// which keeps its compiled shaders, caches and working memory per context and draws on the same processors
// as the rest: one painting worker there kept the room's web process 40-50 MB smaller at the same frame
// rate. A machine with a render node keeps WebKit's own choice, and a count the user set stays.
constexpr const char* kGpuPaintingThreads = "WEBKIT_SKIA_GPU_PAINTING_THREADS";
constexpr const char* kGpuPaintingThreadsOnSoftware = "1";

bool has_render_node() {
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/dev/dri", error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
}

}  // namespace

void prepare_desktop_environment() {
    ::setenv(kJavaScriptMachineMemory, kJavaScriptMachineMemoryBytes, 0);
    if (!has_render_node()) ::setenv(kGpuPaintingThreads, kGpuPaintingThreadsOnSoftware, 0);
}

Expected<const DesktopModule*, std::string> load_desktop_module() {
    static const Expected<const DesktopModule*, std::string> loaded = load_beside_program();
    return loaded;
}

}  // namespace vantarel::shell
