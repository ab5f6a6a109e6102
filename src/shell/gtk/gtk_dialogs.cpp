/*
 * Shows GTK message boxes and file choosers and returns the user's answer to the calling thread.
 * The public methods hand their work to on_main_thread, which runs it on the GTK thread while the
 * caller waits. Message boxes then go through show_message and the three pickers through pick,
 * which differ only in the chooser action. Each dialog runs its own nested loop until answered, so
 * a call lasts as long as the dialog is open.
 */
#include "shell/gtk/gtk_dialogs.hpp"

#include <future>
#include <memory>

namespace vantarel::shell::gtk {

using platform::DialogAnswer;
using platform::MessageButtons;
using platform::MessageLevel;

// Runs the work on the main thread and returns its result. From another thread this needs the main
// thread to be running the default main context; if the main thread is itself waiting for the
// caller, neither goes on.
template <class F>
auto GtkDialogs::on_main_thread(F&& work) -> decltype(work()) {
    using Result = decltype(work());
    // On the main thread the work runs in place, since waiting for a callback that this same
    // thread must run would never end.
    if (std::this_thread::get_id() == main_thread_) return work();
    struct Job {
        F* work;
        std::promise<Result> done;
    };
    // The job and the work are passed by address and live in the caller's frame; the wait on the
    // future keeps that frame in place until the callback has set the result.
    Job job{&work, {}};
    std::future<Result> answer = job.done.get_future();
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
            Job* j = static_cast<Job*>(data);
            j->done.set_value((*j->work)());
            // Removes the source after one run; a second run would set the promise again, which
            // throws.
            return G_SOURCE_REMOVE;
        },
        &job);
    return answer.get();
}

namespace {

// A caller-given label is shown as it is (an underscore is not a mnemonic); none gives the usual one.
void add_labelled_button(GtkWidget* dialog, const std::string& label, const char* usual, int response) {
    GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(dialog), label.empty() ? usual : label.c_str(), response);
    if (!label.empty()) gtk_button_set_use_underline(GTK_BUTTON(button), FALSE);
}

}  // namespace

DialogAnswer GtkDialogs::show_message(GtkWindow* owner, const platform::MessageDialog& dialog) {
    // The level decides first, and the buttons only split what is left: Info with Ok gets the
    // information icon, Info with OkCancel, as confirm passes, the question icon.
    GtkMessageType type = dialog.level == MessageLevel::Error     ? GTK_MESSAGE_ERROR
                          : dialog.level == MessageLevel::Warning ? GTK_MESSAGE_WARNING
                          : dialog.buttons == MessageButtons::Ok  ? GTK_MESSAGE_INFO
                                                                  : GTK_MESSAGE_QUESTION;
    // The text goes through "%s" so that a percent sign in it is not read as a format. Without an
    // owner there is no window to be modal to.
    GtkWidget* widget = gtk_message_dialog_new(owner, owner ? GTK_DIALOG_MODAL : GtkDialogFlags{}, type,
                                               GTK_BUTTONS_NONE, "%s", dialog.text.c_str());
    gtk_window_set_title(GTK_WINDOW(widget), dialog.title.empty() ? "Vantarel" : dialog.title.c_str());
    // The response ids given here are the ones the switch after the run translates back; a new
    // button needs a case in both.
    switch (dialog.buttons) {
    case MessageButtons::Ok: gtk_dialog_add_button(GTK_DIALOG(widget), "_OK", GTK_RESPONSE_OK); break;
    case MessageButtons::OkCancel:
        add_labelled_button(widget, dialog.cancel_label, "_Cancel", GTK_RESPONSE_CANCEL);
        add_labelled_button(widget, dialog.ok_label, "_OK", GTK_RESPONSE_OK);
        break;
    case MessageButtons::YesNo:
        gtk_dialog_add_buttons(GTK_DIALOG(widget), "_No", GTK_RESPONSE_NO, "_Yes", GTK_RESPONSE_YES, nullptr);
        break;
    case MessageButtons::YesNoCancel:
        gtk_dialog_add_buttons(GTK_DIALOG(widget), "_Cancel", GTK_RESPONSE_CANCEL, "_No", GTK_RESPONSE_NO, "_Yes",
                               GTK_RESPONSE_YES, nullptr);
        break;
    }
    int response = gtk_dialog_run(GTK_DIALOG(widget));
    // gtk_dialog_run leaves the dialog in existence, so it is destroyed here on every path.
    gtk_widget_destroy(widget);
    switch (response) {
    case GTK_RESPONSE_OK: return DialogAnswer::Ok;
    case GTK_RESPONSE_YES: return DialogAnswer::Yes;
    case GTK_RESPONSE_NO: return DialogAnswer::No;
    case GTK_RESPONSE_CANCEL: return DialogAnswer::Cancel;
    default: return DialogAnswer::Cancelled;  // closed without a button
    }
}

Result<DialogAnswer> GtkDialogs::message(const platform::MessageDialog& dialog) {
    return on_main_thread([&] { return show_message(nullptr, dialog); });
}

bool GtkDialogs::confirm(const std::string& title, const std::string& text) {
    return on_main_thread([&] {
        // Only the OK button counts as consent; Cancel and closing the window both give false.
        return show_message(parent_, {title, text, MessageLevel::Info, MessageButtons::OkCancel, {}, {}, {}}) ==
               DialogAnswer::Ok;
    });
}

std::optional<std::filesystem::path> GtkDialogs::pick(GtkFileChooserAction action,
                                                      const platform::PickerDialog& dialog) {
    return on_main_thread([&]() -> std::optional<std::filesystem::path> {
        GtkFileChooserNative* chooser =
            gtk_file_chooser_native_new(dialog.title.c_str(), parent_, action, nullptr, nullptr);
        GtkFileChooser* as_chooser = GTK_FILE_CHOOSER(chooser);
        if (dialog.start_folder) gtk_file_chooser_set_current_folder(as_chooser, dialog.start_folder->c_str());
        if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
            gtk_file_chooser_set_do_overwrite_confirmation(as_chooser, TRUE);
            if (!dialog.suggested_name.empty())
                gtk_file_chooser_set_current_name(as_chooser, dialog.suggested_name.c_str());
        }
        // Each filter becomes one entry in the chooser's list, and its extensions are alternatives
        // within that entry.
        for (const platform::FileFilter& filter : dialog.filters) {
            GtkFileFilter* f = gtk_file_filter_new();
            gtk_file_filter_set_name(f, filter.name.c_str());
            for (const std::string& extension : filter.extensions) {
                // Patterns match case-sensitively: "*.[pP][nN][gG]" takes "photo.PNG" too.
                std::string pattern = "*.";
                for (char c : extension) {
                    // Characters without two ASCII cases, such as digits, go in as they are: "mp3"
                    // becomes "*.[mM][pP]3".
                    char lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
                    if (lower == upper)
                        pattern += c;
                    else
                        pattern += std::string("[") + lower + upper + "]";
                }
                gtk_file_filter_add_pattern(f, pattern.c_str());
            }
            // The chooser takes over the filter's floating reference, so the filter is not
            // released here.
            gtk_file_chooser_add_filter(as_chooser, f);
        }
        std::optional<std::filesystem::path> chosen;
        if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
            // A choice without a local path gives null, and the caller then gets no path, just as
            // after a cancel.
            if (gchar* name = gtk_file_chooser_get_filename(as_chooser)) {
                chosen = std::filesystem::path(name);
                g_free(name);
            }
        }
        // The native chooser belongs to its creator, so it is released here, after the file name
        // has been read from it.
        g_object_unref(chooser);
        return chosen;
    });
}

platform::PickerAnswer GtkDialogs::pick_folder(const platform::PickerDialog& dialog) {
    return pick(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, dialog);
}
platform::PickerAnswer GtkDialogs::pick_file(const platform::PickerDialog& dialog) {
    return pick(GTK_FILE_CHOOSER_ACTION_OPEN, dialog);
}
platform::PickerAnswer GtkDialogs::pick_save_file(const platform::PickerDialog& dialog) {
    return pick(GTK_FILE_CHOOSER_ACTION_SAVE, dialog);
}

}  // namespace vantarel::shell::gtk
