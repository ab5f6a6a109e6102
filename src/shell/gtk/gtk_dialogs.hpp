#pragma once
// Native dialogs of the desktop host. Every dialog runs on the GTK main thread in a nested loop; a call
// from another thread hands the dialog to the main thread and waits for its answer there, so the main
// thread never waits on a dialog thread.

#include <gtk/gtk.h>

#include <thread>

#include "platform/dialogs.hpp"

namespace vantarel::shell::gtk {

class GtkDialogs final : public platform::Dialogs {
public:
    // Built on the main thread; `parent` (may be null) owns the confirmation and picker dialogs.
    explicit GtkDialogs(GtkWindow* parent) : parent_(parent), main_thread_(std::this_thread::get_id()) {}

    void forget_parent() { parent_ = nullptr; }

    Result<platform::DialogAnswer> message(const platform::MessageDialog& dialog) override;
    bool confirm(const std::string& title, const std::string& text) override;
    platform::PickerAnswer pick_folder(const platform::PickerDialog& dialog) override;
    platform::PickerAnswer pick_file(const platform::PickerDialog& dialog) override;
    platform::PickerAnswer pick_save_file(const platform::PickerDialog& dialog) override;

    // A message dialog owned by `owner` (null: none), on the main thread.
    static platform::DialogAnswer show_message(GtkWindow* owner, const platform::MessageDialog& dialog);

private:
    template <class F>
    auto on_main_thread(F&& work) -> decltype(work());
    std::optional<std::filesystem::path> pick(GtkFileChooserAction action, const platform::PickerDialog& dialog);

    GtkWindow* parent_;
    std::thread::id main_thread_;
};

}  // namespace vantarel::shell::gtk
