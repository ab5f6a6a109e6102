#include "shell/gtk/gtk_shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

#include "json/writer.hpp"
#include "shell/gtk/bridge_script.hpp"
#include "shell/gtk/gtk_dialogs.hpp"
#include "shell/gtk/gtk_drops.hpp"
#include "shell/gtk/gtk_file_stream.hpp"
#include "shell/gtk/gtk_window.hpp"
#include "shell/gtk/page_probe.hpp"
#include "util/hex.hpp"
#include "util/random.hpp"
#include "util/sha.hpp"

namespace vantarel::shell {

namespace {

using gtk::GtkDialogs;
using gtk::GtkHostWindow;

constexpr const char* kAppScheme = "vantarel-app";
constexpr const char* kIndexUri = "vantarel-app://localhost/index.html";

// Everything one run of the window owns. Work queued from other threads holds it weakly, so a message
// that arrives after the window is gone is dropped instead of touching freed widgets.
struct Runtime {
    ShellApplication app;
    GtkShellOptions options;
    std::string token;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    std::unique_ptr<GtkHostWindow> cursor;
    std::unique_ptr<GtkDialogs> native_dialogs;
    std::unique_ptr<gtk::PageProbe> probe;
    GtkWidget* warmup = nullptr;  // the hidden window of the shader warm-up, while it runs
    guint warmup_timeout = 0;
    bool set_up = false;
    std::vector<dispatch::Invocation> waiting;  // calls that arrived before the set-up step finished

    std::atomic<bool> open{true};
    // The page listens for the window's close request; the first one is handed to it, later ones close.
    bool close_listened = false;
    bool close_handed = false;
    // Each page load starts a new generation; channels of an earlier page are gone.
    std::atomic<std::uint64_t> generation{0};
    std::mutex channel_mutex;
    std::set<std::uint64_t> closed_channels;  // of the current generation

    platform::Dialogs& dialogs() { return options.dialogs ? *options.dialogs : *native_dialogs; }
};

// Runs `script` in the page on the main thread, unless the page or window it was meant for is gone.
struct QueuedScript {
    std::weak_ptr<Runtime> runtime;
    std::string script;
    std::uint64_t generation;
    std::optional<std::uint64_t> channel;
};

gboolean run_queued_script(gpointer data) {
    std::unique_ptr<QueuedScript> job(static_cast<QueuedScript*>(data));
    auto rt = job->runtime.lock();
    if (!rt || rt->view == nullptr || rt->generation.load() != job->generation) return G_SOURCE_REMOVE;
    if (job->channel) {
        std::lock_guard lock(rt->channel_mutex);
        if (rt->closed_channels.count(*job->channel)) return G_SOURCE_REMOVE;
    }
    webkit_web_view_evaluate_javascript(rt->view, job->script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    return G_SOURCE_REMOVE;
}

bool queue_script(const std::shared_ptr<Runtime>& rt, std::string script, std::uint64_t generation,
                  std::optional<std::uint64_t> channel = std::nullopt) {
    if (!rt->open.load() || rt->generation.load() != generation) return false;
    if (channel) {
        std::lock_guard lock(rt->channel_mutex);
        if (rt->closed_channels.count(*channel)) return false;
    }
    // g_idle_add keeps the order of queued work, so events and channel messages arrive in the order sent.
    g_idle_add(run_queued_script, new QueuedScript{rt, std::move(script), generation, channel});
    return true;
}

class GtkChannel final : public dispatch::ChannelSender {
public:
    GtkChannel(std::weak_ptr<Runtime> runtime, std::uint64_t id, std::uint64_t generation)
        : runtime_(std::move(runtime)), id_(id), generation_(generation) {}
    bool send(std::string message_json) override {
        auto rt = runtime_.lock();
        return rt && queue_script(rt, gtk::channel_script(id_, message_json), generation_, id_);
    }

private:
    std::weak_ptr<Runtime> runtime_;
    std::uint64_t id_;
    std::uint64_t generation_;
};

// The window goes a moment after the answer of the closing call was queued, so that answer still
// reaches the page; destroying raises no close request.
gboolean destroy_window_later(gpointer data) {
    std::unique_ptr<std::weak_ptr<Runtime>> weak(static_cast<std::weak_ptr<Runtime>*>(data));
    if (auto rt = weak->lock(); rt && rt->window != nullptr) gtk_widget_destroy(GTK_WIDGET(rt->window));
    return G_SOURCE_REMOVE;
}

constexpr guint kDestroyDelayMillis = 200;

// What the dispatcher sees of this host. It outlives the window: calls on it after the window closed
// fail quietly.
class GtkHost final : public dispatch::Host {
public:
    void attach(std::weak_ptr<Runtime> runtime) { runtime_ = std::move(runtime); }

    dispatch::HostWindow* window() override {
        auto rt = runtime_.lock();
        return rt && rt->open.load() ? rt->cursor.get() : nullptr;
    }
    bool emit(std::string_view event, std::string payload_json) override {
        auto rt = runtime_.lock();
        return rt && queue_script(rt, gtk::event_script(event, payload_json), rt->generation.load());
    }
    std::shared_ptr<dispatch::ChannelSender> channel(const json::Value& argument) override {
        auto rt = runtime_.lock();
        if (!rt || !argument.is_object()) return nullptr;
        const json::Value* id = argument.find("__channel");
        if (id == nullptr || id->kind() != json::Kind::UInt) return nullptr;
        return std::make_shared<GtkChannel>(rt, id->as_uint(), rt->generation.load());
    }
    std::string scheme_base(std::string_view scheme) const override { return std::string(scheme) + "://localhost/"; }
    std::string page_origin() const override { return std::string(kAppScheme) + "://localhost"; }
    Expected<void, std::string> destroy_main_window() override {
        auto rt = runtime_.lock();
        if (!rt || !rt->open.load()) return Unexpected(std::string("The window is closed."));
        g_timeout_add(kDestroyDelayMillis, destroy_window_later, new std::weak_ptr<Runtime>(rt));
        return {};
    }

private:
    std::weak_ptr<Runtime> runtime_;
};

// ---- scheme requests ----

struct SchemeBinding {
    std::weak_ptr<Runtime> runtime;
    SchemeHandler handler;  // empty: the asset scheme
};

SchemeRequest read_request(WebKitURISchemeRequest* request) {
    SchemeRequest out;
    if (const gchar* method = webkit_uri_scheme_request_get_http_method(request)) out.method = method;
    if (out.method.empty()) out.method = "GET";
    out.uri = webkit_uri_scheme_request_get_uri(request);
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer data) {
                static_cast<std::vector<Header>*>(data)->emplace_back(name, value);
            },
            &out.headers);
    }
    if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
        std::array<std::uint8_t, 65536> chunk;
        for (;;) {
            gssize n = g_input_stream_read(body, chunk.data(), chunk.size(), nullptr, nullptr);
            if (n <= 0) break;
            out.body.insert(out.body.end(), chunk.begin(), chunk.begin() + n);
        }
        g_object_unref(body);
    }
    return out;
}

void finish(WebKitURISchemeRequest* request, const SchemeResponse& response) {
    GBytes* bytes = nullptr;
    GInputStream* stream = nullptr;
    gint64 length = 0;
    if (response.file) {
        // A file range is read as WebKit consumes it, never held whole.
        stream = gtk::file_range_stream_new(response.file);
        length = static_cast<gint64>(response.file->length);
    } else {
        bytes = g_bytes_new(response.body.data(), response.body.size());
        stream = g_memory_input_stream_new_from_bytes(bytes);
        length = static_cast<gint64>(response.body.size());
    }
    WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
            webkit_uri_scheme_response_set_content_type(answer, value.c_str());
        }
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer);
    g_object_unref(answer);
    g_object_unref(stream);
    if (bytes != nullptr) g_bytes_unref(bytes);
}

SchemeResponse asset_response(Runtime& rt, WebKitURISchemeRequest* request) {
    std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    const gchar* path = webkit_uri_scheme_request_get_path(request);
    std::optional<Asset> asset;
    if (gtk::is_app_page(uri) && path != nullptr && rt.app.assets) asset = rt.app.assets(path);
    if (!asset) return SchemeResponse{404, {{"Content-Type", "text/plain; charset=utf-8"}}, {}, nullptr};
    SchemeResponse response;
    response.headers = {{"Content-Type", std::string(asset->mime_type)},
                        {"Content-Security-Policy", rt.app.content_security_policy},
                        {"X-Content-Type-Options", "nosniff"}};
    response.body = std::move(asset->bytes);
    return response;
}

// One line per answer, for a test that asked to see how the page reads media.
void log_media_answer(const SchemeRequest& request, const SchemeResponse& response) {
    std::string_view scheme = request.uri;
    scheme = scheme.substr(0, scheme.find(':'));
    std::string range = "-";
    for (const auto& [name, value] : request.headers)
        if (g_ascii_strcasecmp(name.c_str(), "Range") == 0) range = value;
    const std::uint64_t length = response.file ? response.file->length : response.body.size();
    std::fprintf(stderr, "media answer: %.*s %s range=%s status=%d length=%llu\n", static_cast<int>(scheme.size()),
                 scheme.data(), request.method.c_str(), range.c_str(), response.status,
                 static_cast<unsigned long long>(length));
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* binding = static_cast<SchemeBinding*>(data);
    auto rt = binding->runtime.lock();
    if (!rt) {
        finish(request, SchemeResponse{503, {}, {}, nullptr});
        return;
    }
    if (!binding->handler) {
        finish(request, asset_response(*rt, request));
        return;
    }
    SchemeRequest asked = read_request(request);
    SchemeResponse answer = binding->handler(asked);
    if (rt->options.log_media_answers) log_media_answer(asked, answer);
    finish(request, answer);
}

// ---- calls from the page ----

std::string string_property(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string out;
    if (value != nullptr && jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        out = text;
        g_free(text);
    }
    if (value != nullptr) g_object_unref(value);
    return out;
}

std::optional<std::uint64_t> number_property(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::optional<std::uint64_t> out;
    if (value != nullptr && jsc_value_is_number(value)) {
        double d = jsc_value_to_double(value);
        if (d >= 0 && d < 9007199254740992.0) out = static_cast<std::uint64_t>(d);
    }
    if (value != nullptr) g_object_unref(value);
    return out;
}

void return_text(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

struct PendingReply {
    std::weak_ptr<Runtime> runtime;
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    dispatch::Reply answer;
};

gboolean deliver_reply(gpointer data) {
    std::unique_ptr<PendingReply> job(static_cast<PendingReply*>(data));
    if (auto rt = job->runtime.lock(); rt && rt->open.load()) {
        return_text(job->reply, job->context, gtk::reply_envelope(job->answer.resolved, job->answer.json));
    }
    webkit_script_message_reply_unref(job->reply);
    g_object_unref(job->context);
    return G_SOURCE_REMOVE;
}

std::string dialog_answer_text(platform::DialogAnswer answer) {
    switch (answer) {
    case platform::DialogAnswer::Ok:
    case platform::DialogAnswer::Copied: return "Ok";
    case platform::DialogAnswer::Yes: return "Yes";
    case platform::DialogAnswer::No: return "No";
    case platform::DialogAnswer::Cancel:
    case platform::DialogAnswer::Cancelled: return "Cancel";
    }
    return "Cancel";
}

platform::MessageDialog message_of(JSCValue* message) {
    platform::MessageDialog dialog;
    dialog.title = string_property(message, "title");
    dialog.text = string_property(message, "text");
    std::string level = string_property(message, "level");
    dialog.level = level == "error"     ? platform::MessageLevel::Error
                   : level == "warning" ? platform::MessageLevel::Warning
                                        : platform::MessageLevel::Info;
    std::string buttons = string_property(message, "buttons");
    dialog.buttons = buttons == "OkCancel"      ? platform::MessageButtons::OkCancel
                     : buttons == "YesNo"       ? platform::MessageButtons::YesNo
                     : buttons == "YesNoCancel" ? platform::MessageButtons::YesNoCancel
                                                : platform::MessageButtons::Ok;
    return dialog;
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
    auto rt = static_cast<std::weak_ptr<Runtime>*>(data)->lock();
    JSCContext* context = jsc_value_get_context(message);
    if (!rt || rt->view == nullptr) {
        webkit_script_message_reply_return_error_message(reply, "The window is closed.");
        return TRUE;
    }
    // Only the bridge in the app's own page holds the token; frames and other pages cannot call in.
    const gchar* page = webkit_web_view_get_uri(rt->view);
    if (page == nullptr || !gtk::is_app_page(page) || !jsc_value_is_object(message) ||
        !util::constant_time_equal(string_property(message, "token"), rt->token)) {
        webkit_script_message_reply_return_error_message(
            reply, "This call was refused: it did not come from the application.");
        return TRUE;
    }
    std::string kind = string_property(message, "kind");
    if (kind == "close-channel") {
        if (auto id = number_property(message, "channel")) {
            std::lock_guard lock(rt->channel_mutex);
            rt->closed_channels.insert(*id);
        }
        return_text(reply, context, gtk::reply_envelope(true, "null"));
        return TRUE;
    }
    if (kind == "listen-close-request") {
        rt->close_listened = true;
        return_text(reply, context, gtk::reply_envelope(true, "null"));
        return TRUE;
    }
    if (kind == "message") {
        const auto shown = rt->dialogs().message(message_of(message));
        std::string answer = dialog_answer_text(shown ? *shown : platform::DialogAnswer::Cancelled);
        return_text(reply, context, gtk::reply_envelope(true, json::to_compact(json::Value::string(answer))));
        return TRUE;
    }
    if (kind != "invoke") {
        webkit_script_message_reply_return_error_message(reply, "Unknown bridge message.");
        return TRUE;
    }
    dispatch::Invocation invocation;
    invocation.command = string_property(message, "command");
    invocation.body = string_property(message, "args");
    webkit_script_message_reply_ref(reply);
    g_object_ref(context);
    std::weak_ptr<Runtime> weak = rt;
    // The dispatcher may answer from any thread; the reply goes back to the page on the main thread.
    invocation.reply = [weak, reply, context](dispatch::Reply answer) {
        g_idle_add(deliver_reply, new PendingReply{weak, reply, context, std::move(answer)});
    };
    if (!rt->set_up)
        rt->waiting.push_back(std::move(invocation));
    else if (rt->app.invoke)
        rt->app.invoke(std::move(invocation));
    return TRUE;
}

// ---- page and window ----

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto rt = static_cast<std::weak_ptr<Runtime>*>(data)->lock();
    if (!rt) return FALSE;
    std::string text = webkit_script_dialog_get_message(dialog);
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        if (rt->options.dialogs)
            (void)rt->options.dialogs->message(
                {"Vantarel", text, platform::MessageLevel::Info, platform::MessageButtons::Ok, {}, {}, {}});
        else
            GtkDialogs::show_message(
                rt->window, {"Vantarel", text, platform::MessageLevel::Info, platform::MessageButtons::Ok, {}, {}, {}});
        return TRUE;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, rt->dialogs().confirm("Vantarel", text));
        return TRUE;
    default: return FALSE;  // prompts and leave-page questions keep the web view's own dialogs
    }
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto rt = static_cast<std::weak_ptr<Runtime>*>(data)->lock();
    if (!rt) return;
    if (event == WEBKIT_LOAD_STARTED) {
        std::lock_guard lock(rt->channel_mutex);
        rt->generation.fetch_add(1);
        rt->closed_channels.clear();
        rt->close_listened = false;
    } else if (event == WEBKIT_LOAD_FINISHED && rt->options.on_load_finished) {
        rt->options.on_load_finished(view);
    }
}

// The first close request goes to a page that listens for it, which flushes and then asks the core to
// close; any later one (or one nobody listens for) closes the window at once.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto rt = static_cast<std::weak_ptr<Runtime>*>(data)->lock();
    if (!rt || !rt->close_listened || rt->close_handed) return FALSE;
    rt->close_handed = true;
    queue_script(rt, gtk::event_script(gtk::kCloseRequestEvent, "null"), rt->generation.load());
    return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
    if (auto rt = static_cast<std::weak_ptr<Runtime>*>(data)->lock()) {
        rt->open.store(false);
        if (rt->cursor) rt->cursor->forget();
        if (rt->native_dialogs) rt->native_dialogs->forget_parent();
        rt->view = nullptr;
        rt->window = nullptr;
    }
    gtk_main_quit();
}

// ---- the shader warm-up ----
// A software renderer (Mesa's llvmpipe, which a machine without a usable GPU draws with) compiles a
// shader program the first time it draws with it, 40-220 ms for each of the room's twelve, and keeps the
// result in its shader cache on disk. On a first start that cache is empty, and the room's first frame
// would wait for all of them. A hidden view, which WebKit gives a web process of its own, draws the
// default room once while the window starts, so the driver compiles them there, beside the picker and
// not in the way of its click; the room's canvas then finds them in the cache. The view goes when its
// page says it is done, or after a minute at most.
constexpr const char* kShaderWarmupUri = "vantarel-app://localhost/shader-warmup.html";
constexpr std::string_view kShaderWarmupDone = "shader warm-up done";
constexpr guint kShaderWarmupSeconds = 60;

void end_shader_warmup(Runtime& rt) {
    if (rt.warmup_timeout != 0) g_source_remove(rt.warmup_timeout);
    rt.warmup_timeout = 0;
    if (GtkWidget* window = std::exchange(rt.warmup, nullptr)) gtk_widget_destroy(window);
}

gboolean end_shader_warmup_later(gpointer data) {
    if (auto rt = static_cast<std::weak_ptr<Runtime>*>(data)->lock()) end_shader_warmup(*rt);
    return G_SOURCE_REMOVE;
}

gboolean shader_warmup_timed_out(gpointer data) {
    if (auto rt = static_cast<std::weak_ptr<Runtime>*>(data)->lock()) {
        rt->warmup_timeout = 0;  // this source ends with the return
        end_shader_warmup(*rt);
    }
    return G_SOURCE_REMOVE;
}

// The page's title says it is done; the view goes once the signal has returned.
void on_shader_warmup_title(WebKitWebView* view, GParamSpec*, gpointer data) {
    const gchar* title = webkit_web_view_get_title(view);
    if (title != nullptr && kShaderWarmupDone == title) g_idle_add(end_shader_warmup_later, data);
}

// `runtime` is the signal data that lives for the whole run.
void start_shader_warmup(Runtime& rt, WebKitWebContext* context, std::weak_ptr<Runtime>* runtime) {
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 200);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
    g_signal_connect(view, "notify::title", G_CALLBACK(on_shader_warmup_title), runtime);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    rt.warmup = window;
    rt.warmup_timeout = g_timeout_add_seconds(kShaderWarmupSeconds, shader_warmup_timed_out, runtime);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), kShaderWarmupUri);
}

struct StartJob {
    std::weak_ptr<Runtime> runtime;
    dispatch::Host* host;
    std::weak_ptr<Runtime>* signal_data;  // lives for the whole run, for the shader warm-up
};

// The set-up step, then the interface: the first page load happens once set-up has finished, and calls
// that might still slip in before are held until then.
gboolean start_application(gpointer data) {
    std::unique_ptr<StartJob> job(static_cast<StartJob*>(data));
    auto rt = job->runtime.lock();
    if (!rt || rt->view == nullptr) return G_SOURCE_REMOVE;
    if (rt->app.setup) rt->app.setup(*job->host, rt->dialogs());
    rt->set_up = true;
    for (dispatch::Invocation& waiting : rt->waiting) {
        if (rt->app.invoke) rt->app.invoke(std::move(waiting));
    }
    rt->waiting.clear();
    if (rt->view != nullptr) {
        webkit_web_view_load_uri(rt->view, kIndexUri);
        start_shader_warmup(*rt, webkit_web_view_get_context(rt->view), job->signal_data);
    }
    return G_SOURCE_REMOVE;
}

struct DropInstallJob {
    std::weak_ptr<Runtime> runtime;
    NativeDropHandlers handlers;
};

// Runs on the main thread once the set-up step has returned; a window that cannot take drops says so
// through the handlers.
gboolean install_drops(gpointer data) {
    std::unique_ptr<DropInstallJob> job(static_cast<DropInstallJob*>(data));
    auto rt = job->runtime.lock();
    if (!rt) return G_SOURCE_REMOVE;
    auto unavailable = job->handlers.unavailable;
    if (!gtk::install_drop_target(rt->view, std::move(job->handlers)) && unavailable) unavailable();
    return G_SOURCE_REMOVE;
}

// X11 first, through XWayland where the session is Wayland: confining and warping the cursor and
// docking other programs' windows need it; another backend only where X11 is not there at all.
bool init_gtk() {
    static bool backends_chosen = [] {
        gdk_set_allowed_backends("x11,*");
        return true;
    }();
    (void)backends_chosen;
    return gtk_init_check(nullptr, nullptr);
}

class GtkShell final : public Shell {
public:
    explicit GtkShell(GtkShellOptions options) : options_(std::move(options)) {}

    Expected<void, std::string> install_native_drop_bridge(NativeDropHandlers handlers) override {
        if (runtime_.expired()) return {};
        g_idle_add(install_drops, new DropInstallJob{runtime_, std::move(handlers)});
        return {};
    }

    Expected<int, std::string> run(ShellApplication application) override {
        if (!init_gtk()) return Unexpected(std::string("GTK cannot open the display."));
        auto rt = std::make_shared<Runtime>();
        rt->app = std::move(application);
        rt->options = options_;
        std::array<std::uint8_t, 32> secret{};
        if (auto random = util::random_bytes(secret); !random) {
            return Unexpected("No random bytes for the bridge token: " + random.error().message());
        }
        rt->token = util::hex_lower(util::ByteView(secret));
        host_.attach(rt);
        runtime_ = rt;
        auto weak = std::make_unique<std::weak_ptr<Runtime>>(rt);  // signal data, lives for this run

        WebKitWebContext* context = webkit_web_context_new();
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
        std::vector<std::unique_ptr<SchemeBinding>> bindings;
        auto register_scheme = [&](const std::string& name, SchemeHandler handler) {
            bindings.push_back(std::make_unique<SchemeBinding>(SchemeBinding{rt, std::move(handler)}));
            webkit_web_context_register_uri_scheme(context, name.c_str(), on_scheme_request, bindings.back().get(),
                                                   nullptr);
            webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
            webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
        };
        register_scheme(kAppScheme, nullptr);
        for (const auto& [name, handler] : rt->app.schemes) register_scheme(name, handler);

        WebKitUserContentManager* content = webkit_user_content_manager_new();
        const gchar* app_pages[] = {"vantarel-app://localhost/*", nullptr};
        std::string script = gtk::bridge_script(rt->token);
        WebKitUserScript* bridge =
            webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, app_pages, nullptr);
        webkit_user_content_manager_add_script(content, bridge);
        webkit_user_script_unref(bridge);
        webkit_user_content_manager_register_script_message_handler_with_reply(content, gtk::kMessageHandler.data(),
                                                                               nullptr);
        g_signal_connect(content, "script-message-with-reply-received::vantarel", G_CALLBACK(on_script_message),
                         weak.get());

        GtkWidget* view = GTK_WIDGET(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
        g_object_unref(content);
        g_object_unref(context);
        rt->view = WEBKIT_WEB_VIEW(view);
        // The screens in the room are pages laid into 3D with CSS transforms, which WebKit draws only while
        // it composites (without, it flattens them to a few pixels): composited from the first frame, not
        // only once a page asks for it. A system that cannot composite keeps WebKit's own choice.
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(rt->view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
        if (!rt->options.page_probe_socket.empty())
            rt->probe = gtk::open_page_probe(rt->view, rt->options.page_probe_socket);
        g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), weak.get());
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), weak.get());

        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        rt->window = GTK_WINDOW(window);
        gtk_widget_set_name(window, "main");
        gtk_window_set_role(GTK_WINDOW(window), "main");
        gtk_window_set_title(GTK_WINDOW(window), "Vantarel");
        gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
        GdkGeometry minimum{};
        minimum.min_width = 960;
        minimum.min_height = 640;
        gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);
        gtk_container_add(GTK_CONTAINER(window), view);
        rt->cursor = std::make_unique<GtkHostWindow>(GTK_WINDOW(window), view);
        rt->native_dialogs = std::make_unique<GtkDialogs>(GTK_WINDOW(window));
        g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), weak.get());
        g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), weak.get());
        gtk_widget_show_all(window);

        g_idle_add_full(G_PRIORITY_HIGH, start_application, new StartJob{rt, &host_, weak.get()}, nullptr);
        gtk_main();

        rt->open.store(false);
        end_shader_warmup(*rt);
        rt->view = nullptr;
        rt->probe.reset();
        // Let queued work see the closed runtime and free itself before the bindings go.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return 0;
    }

private:
    GtkShellOptions options_;
    GtkHost host_;
    std::weak_ptr<Runtime> runtime_;
};

}  // namespace

bool display_available() { return init_gtk(); }

std::unique_ptr<Shell> make_gtk_shell(GtkShellOptions options) {
    return std::make_unique<GtkShell>(std::move(options));
}

}  // namespace vantarel::shell
