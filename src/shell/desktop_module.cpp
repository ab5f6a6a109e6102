#include "shell/desktop_module.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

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

}  // namespace

void prepare_desktop_environment() { ::setenv(kJavaScriptMachineMemory, kJavaScriptMachineMemoryBytes, 0); }

Expected<const DesktopModule*, std::string> load_desktop_module() {
    static const Expected<const DesktopModule*, std::string> loaded = load_beside_program();
    return loaded;
}

}  // namespace vantarel::shell
