/*
 * Lets a test run scripts in the live page: a client connects to a Unix socket, sends JavaScript,
 * and reads back one line of text starting with "ok " or "error ". Each connection becomes a
 * heap-allocated Exchange that passes through the callbacks read_more, on_read and on_ran, and
 * answer ends it. An Exchange holds its own references and never points to the probe, so one under
 * way can outlive it. Without VANTAREL_TEST_HOOKS, open_page_probe just returns null.
 */
#include "shell/gtk/page_probe.hpp"

#if VANTAREL_TEST_HOOKS
#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <array>
#include <iostream>
#include <string>
#endif

namespace vantarel::shell::gtk {

#if VANTAREL_TEST_HOOKS
namespace {

// One request: its connection, the script as read so far, and the view it runs in (held until answered).
struct Exchange {
    GSocketConnection* connection;
    WebKitWebView* view;
    std::string script;
    // Lives inside the heap object because the asynchronous read writes here after read_more has
    // returned.
    std::array<char, 4096> buffer{};
};

// Ends the exchange on success and failure alike: closing the connection marks the end of the
// answer for the client. The exchange is deleted here, so callers must not touch it afterwards.
void answer(Exchange* exchange, const std::string& text) {
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(exchange->connection));
    g_output_stream_write_all(out, text.data(), text.size(), nullptr, nullptr, nullptr);
    g_io_stream_close(G_IO_STREAM(exchange->connection), nullptr, nullptr);
    g_object_unref(exchange->connection);
    g_object_unref(exchange->view);
    delete exchange;
}

void on_ran(GObject* source, GAsyncResult* result, gpointer data) {
    auto* exchange = static_cast<Exchange*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    std::string text;
    if (value == nullptr) {
        text = std::string("error ") + (error != nullptr ? error->message : "the script failed");
        if (error != nullptr) g_error_free(error);
    } else {
        // JSON.stringify gives undefined, not a string, for a script that returns nothing; that is
        // answered as "ok null". A script "return 1 + 1;" is answered "ok 2".
        gchar* json = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
        text = std::string("ok ") + (json != nullptr ? json : "null");
        g_free(json);
        g_object_unref(value);
    }
    answer(exchange, text);
}

void read_more(Exchange* exchange);

// A read of zero bytes marks the end of the script, so the client must shut down its sending side
// before it waits for the answer. A 5000-byte script takes at least two reads of the 4096-byte
// buffer, then the empty one.
void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* exchange = static_cast<Exchange*>(data);
    const gssize read = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
    if (read < 0) return answer(exchange, "error the request could not be read");
    if (read > 0) {
        exchange->script.append(exchange->buffer.data(), static_cast<std::size_t>(read));
        return read_more(exchange);
    }
    // Stringified in the page, so the answer is the page's own JSON of the value.
    const std::string wrapped = "return JSON.stringify(await (async () => {\n" + exchange->script + "\n})());";
    webkit_web_view_call_async_javascript_function(exchange->view, wrapped.c_str(), -1, nullptr, nullptr, nullptr,
                                                   nullptr, on_ran, exchange);
}

void read_more(Exchange* exchange) {
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(exchange->connection));
    g_input_stream_read_async(in, exchange->buffer.data(), exchange->buffer.size(), G_PRIORITY_DEFAULT, nullptr,
                              on_read, exchange);
}

class SocketProbe final : public PageProbe {
public:
    SocketProbe(WebKitWebView* view, GSocketService* service, std::filesystem::path socket)
        : view_(view), service_(service), socket_(std::move(socket)) {
        // GLib sets view_ to null when the view goes away, which on_incoming and the destructor
        // check.
        g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
        g_signal_connect(service_, "incoming", G_CALLBACK(on_incoming), this);
        g_socket_service_start(service_);
    }
    ~SocketProbe() override {
        g_socket_service_stop(service_);
        g_socket_listener_close(G_SOCKET_LISTENER(service_));
        g_signal_handlers_disconnect_by_data(service_, this);
        g_object_unref(service_);
        // A view that is still alive would otherwise later write null into the freed probe.
        if (view_ != nullptr) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
        std::error_code ignored;
        std::filesystem::remove(socket_, ignored);
    }

private:
    static gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
        auto* probe = static_cast<SocketProbe*>(data);
        if (probe->view_ == nullptr) return FALSE;
        // The signal lends the connection only for the length of the handler, so the exchange
        // takes its own reference.
        auto* exchange = new Exchange{
            G_SOCKET_CONNECTION(g_object_ref(connection)), WEBKIT_WEB_VIEW(g_object_ref(probe->view_)), {}, {}};
        read_more(exchange);
        return TRUE;
    }

    WebKitWebView* view_;
    GSocketService* service_;
    std::filesystem::path socket_;
};

}  // namespace

// Returns null, after a note on standard error, when the socket cannot be bound, for instance
// because the path already exists. On success the probe takes over the service reference.
std::unique_ptr<PageProbe> open_page_probe(WebKitWebView* view, const std::filesystem::path& socket) {
    GSocketService* service = g_socket_service_new();
    GSocketAddress* address = g_unix_socket_address_new(socket.c_str());
    GError* error = nullptr;
    const bool listening = g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                                         G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error) != FALSE;
    g_object_unref(address);
    if (!listening) {
        std::cerr << "vantarel: the page probe cannot listen on " << socket << ": "
                  << (error != nullptr ? error->message : "unknown error") << "\n";
        if (error != nullptr) g_error_free(error);
        g_object_unref(service);
        return nullptr;
    }
    // Only this user may run scripts in the page.
    ::chmod(socket.c_str(), S_IRUSR | S_IWUSR);
    return std::make_unique<SocketProbe>(view, service, socket);
}
#else
std::unique_ptr<PageProbe> open_page_probe(WebKitWebView*, const std::filesystem::path&) { return nullptr; }
#endif

}  // namespace vantarel::shell::gtk
