// The desktop window for real: under the session's display, or under an Xvfb this test starts itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "dispatch/host.hpp"
#include "native/local_media.hpp"
#include "platform/dialogs.hpp"
#include "shell/asset_packing.hpp"
#include "shell/assets.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "support/temp_dir.hpp"
#include "support/virtual_display.hpp"

extern char** environ;

// GTK, GLib, fontconfig and WebKit keep process-lifetime allocations that they never free; the leak
// checker is told about those libraries only, so a leak in our own code still fails the run.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libwebkit2gtk-4.1.so\nleak:libjavascriptcoregtk-4.1.so\n"
           "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\nleak:libfontconfig.so\n"
           "leak:libpango-1.0.so\nleak:libpangocairo-1.0.so\nleak:libpangoft2-1.0.so\nleak:libcairo.so\n"
           "leak:libharfbuzz.so\nleak:libatk-1.0.so\nleak:libatk-bridge-2.0.so\nleak:libatspi.so\n"
           "leak:libdbus-1.so\nleak:libX11.so\nleak:libsoup-3.0.so\nleak:libgdk_pixbuf-2.0.so\n"
           "leak:libepoxy.so\nleak:libEGL\nleak:libGL\nleak:libgstreamer-1.0.so\nleak:libfreetype.so\n";
}

namespace vantarel::shell {
namespace {

using testing::VirtualDisplay;

// Bytes of a video file that passes the content check, then a pattern; and the sum the page computes
// over a range of them.
std::string video_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 65536) & 0xFF);
    const std::string head = std::string("\0\0\0\x18", 4) + "ftypisom";
    bytes.replace(0, head.size(), head);
    return bytes;
}
std::uint64_t byte_sum(std::string_view bytes) {
    std::uint64_t sum = 0;
    for (char c : bytes) sum += static_cast<unsigned char>(c);
    return sum;
}

// The whole test's waits share one generous budget inside ctest's limit: a step slow on a loaded machine
// leaves the later ones less, and a fault ends the test with its message rather than at ctest's limit.
std::chrono::steady_clock::time_point budget_end;

// Runs the main loop until `done`, sleeping in it while nothing is ready (a loop that slept between single
// events paced the 20 MB streams to a crawl under load); false once the budget is spent.
bool spin_until(const std::function<bool()>& done) {
    // A tick wakes the loop now and then, so that the budget's end is seen while nothing happens.
    const guint tick = g_timeout_add(
        20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && std::chrono::steady_clock::now() < budget_end) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    return done();
}

// The value of an async function body run in the page, as JSON text ("<exception: …>" when it threw).
std::string run_in_page(WebKitWebView* view, const std::string& body) {
    struct Outcome {
        bool done = false;
        std::string json;
    } outcome;
    // Stringified in the page, where member order is kept as the page received it.
    std::string wrapped = "return JSON.stringify(await (async () => {" + body + "})());";
    webkit_web_view_call_async_javascript_function(
        view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* o = static_cast<Outcome*>(data);
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (value == nullptr) {
                o->json = std::string("<exception: ") + (error ? error->message : "?") + ">";
                if (error) g_error_free(error);
            } else {
                gchar* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
                o->json = text ? text : "undefined";
                g_free(text);
                g_object_unref(value);
            }
            o->done = true;
        },
        &outcome);
    if (!spin_until([&] { return outcome.done; })) return "<timed out>";
    return outcome.json;
}

struct Snapshot {
    int width = 0, height = 0;
    std::uint32_t corner = 0;
    std::size_t differing = 0;  // pixels of another colour than the corner
};

std::optional<Snapshot> snapshot(WebKitWebView* view) {
    struct Outcome {
        bool done = false;
        cairo_surface_t* surface = nullptr;
    } outcome;
    webkit_web_view_get_snapshot(
        view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* o = static_cast<Outcome*>(data);
            o->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            o->done = true;
        },
        &outcome);
    if (!spin_until([&] { return outcome.done; }) || outcome.surface == nullptr) return std::nullopt;
    Snapshot shot;
    if (cairo_surface_get_type(outcome.surface) == CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_surface_flush(outcome.surface);
        shot.width = cairo_image_surface_get_width(outcome.surface);
        shot.height = cairo_image_surface_get_height(outcome.surface);
        int stride = cairo_image_surface_get_stride(outcome.surface);
        const unsigned char* data = cairo_image_surface_get_data(outcome.surface);
        auto pixel = [&](int x, int y) {
            return *reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride + x * 4) &
                   0xffffff;
        };
        shot.corner = pixel(0, 0);
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) shot.differing += pixel(x, y) != shot.corner;
        }
    }
    cairo_surface_destroy(outcome.surface);
    return shot;
}

TEST(GtkShell, ShowsTheEmbeddedPageAndCarriesCallsAndEvents) {
    budget_end = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    ASSERT_TRUE(VirtualDisplay::xvfb_binary().has_value())
        << "Xvfb is not installed (scripts/setup installs it): the desktop window cannot be shown";
    ASSERT_NE(testing::process_display(), nullptr) << "Xvfb did not start";
    // Under Xvfb there is no GPU, so the web process is asked to draw without accelerated compositing
    // and without the DMA-BUF renderer, both of which want EGL; and the web process sandbox is left off,
    // because it needs user namespaces that a CI container running as root may not grant. With these three
    // the page paints reliably under Xvfb; no one of them has been shown to be enough alone.
    ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
    ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
    ASSERT_TRUE(display_available());

    platform::ScriptedDialogs dialogs;
    dialogs.answer_confirm(true);

    dispatch::Host* host = nullptr;
    int setups = 0;
    std::mutex calls_mutex;
    std::vector<std::string> calls;
    std::vector<std::thread> repliers;

    // Lent local files as the page streams them through the `vantarel-source` scheme: a small one, one
    // larger than the largest answer, and one that is cut after its answer is made, while WebKit reads it.
    vantarel::testing::TempDir media_dir;
    const std::string large = video_bytes(20'000'000);
    std::ofstream(media_dir / "ten.pdf", std::ios::binary) << "%PDF-56789";
    std::ofstream(media_dir / "clip.mp4", std::ios::binary) << large;
    std::ofstream(media_dir / "cut.mp4", std::ios::binary) << large;
    auto registry = std::make_shared<native::LocalMediaRegistry>(
        util::LocalAccessGate::create(), native::MediaSite{"vantarel-source://localhost/", "vantarel-app://localhost"});
    const auto small_id = registry->register_source_media(media_dir / "ten.pdf", "application/pdf");
    const auto large_id = registry->register_source_media(media_dir / "clip.mp4", "video/mp4");
    const auto cut_id = registry->register_source_media(media_dir / "cut.mp4", "video/mp4");
    ASSERT_TRUE(small_id && large_id && cut_id);

    ShellApplication app;
    app.schemes = {{"vantarel-source", [&](const SchemeRequest& request) {
                        SchemeResponse answer = registry->serve(request);
                        if (request.uri.ends_with(cut_id->media_id))
                            std::filesystem::resize_file(media_dir / "cut.mp4", 1'000'000);
                        return answer;
                    }}};
    // The shell's own stand-in page, whatever interface the program embeds.
    auto packed = pack_folder(VANTAREL_MINIMAL_PAGE_DIR);
    ASSERT_TRUE(packed) << packed.error();
    std::vector<PackedAsset> page;
    for (const PackedFile& f : *packed) page.push_back(PackedAsset{f.path, f.compressed, f.size, f.sha256_base64});
    app.assets = asset_lookup(page);
    app.content_security_policy = content_security_policy_for(page);
    app.setup = [&](dispatch::Host& h, platform::Dialogs&) {
        host = &h;
        ++setups;
    };
    app.invoke = [&](dispatch::Invocation invocation) {
        {
            std::lock_guard lock(calls_mutex);
            calls.push_back(invocation.command);
        }
        std::string args = std::get<std::string>(invocation.body);
        // Answers come from another thread, as task commands' answers do.
        repliers.emplace_back([&, command = invocation.command, args, reply = std::move(invocation.reply)] {
            if (command == "echo")
                reply({true, "{\"echo\":" + args + "}"});
            else if (command == "fail")
                reply({false, "{\"code\":\"validation\",\"message\":\"No.\",\"retryable\":false}"});
            else if (command == "emit")
                reply({true, host->emit("vantarel:managed-sync", "{\"changed\":3}") ? "true" : "false"});
            else if (command == "destroy")
                reply({true, host->destroy_main_window() ? "null" : "\"refused\""});
            else
                reply({false, "\"Command " + command + " not found\""});
        });
    };

    struct Results {
        bool ran = false;
        std::optional<Snapshot> shot;
        std::string echo, failure, event, forged, confirm, bridge_bases;
        std::string media, cut_media;
        std::string grab, hide, centre, release;
        std::string close_event;
        bool open_after_close_request = false;
        dispatch::HostWindow::Size size;
    } results;

    GtkShellOptions options;
    options.dialogs = &dialogs;
    options.on_load_finished = [&](WebKitWebView* view) {
        if (results.ran) return;
        results.ran = true;
        results.shot = snapshot(view);
        results.echo = run_in_page(view, "return await window.__vantarel.invoke('echo', {n: 41, s: 'é'});");
        results.failure = run_in_page(view,
                                      "try { await window.__vantarel.invoke('fail'); return 'resolved'; } "
                                      "catch (e) { return e; }");
        results.event = run_in_page(
            view,
            "const got = new Promise((resolve) => window.__vantarel.listen('vantarel:managed-sync', resolve));"
            "const delivered = await window.__vantarel.invoke('emit');"
            "return [delivered, await got];");
        results.forged =
            run_in_page(view,
                        "try { await window.webkit.messageHandlers.vantarel.postMessage("
                        "{token: 'guess', kind: 'invoke', command: 'echo', args: '{}'}); return 'accepted'; }"
                        "catch (e) { return 'refused'; }");
        results.confirm = run_in_page(view, "return window.confirm('Remove this box?');");
        results.bridge_bases = run_in_page(view, "return [window.__vantarel.sourceBase, window.__vantarel.mediaBase];");
        results.media = run_in_page(
            view,
            "const get = async (id, range) => {"
            "  const r = await fetch(window.__vantarel.sourceBase + id, range ? {headers: {Range: range}} : {});"
            "  const bytes = new Uint8Array(await r.arrayBuffer()); let sum = 0;"
            "  for (let i = 0; i < bytes.length; ++i) sum += bytes[i];"
            "  return [r.status, r.headers.get('Content-Range'), bytes.length, sum]; };"
            "return [await get('" +
                small_id->media_id + "', 'bytes=2-5'), await get('" + small_id->media_id +
                "'),"
                "  await get('" +
                small_id->media_id + "', 'bytes=20-'), await get('" + large_id->media_id +
                "'),"
                "  await get('" +
                large_id->media_id + "', 'bytes=16777216-'), await get('6f1c9d2e-0000-4000-8000-000000000000')];");
        results.cut_media =
            run_in_page(view, "try { const r = await fetch(window.__vantarel.sourceBase + '" + cut_id->media_id +
                                  "');"
                                  "  const bytes = await r.arrayBuffer(); return 'complete ' + bytes.byteLength; }"
                                  "catch (e) { return 'failed'; }");

        dispatch::HostWindow* window = host ? host->window() : nullptr;
        if (window != nullptr) {
            auto text = [](const Expected<void, std::string>& r) { return r ? std::string("ok") : r.error(); };
            if (auto size = window->client_size()) results.size = *size;
            results.grab = text(window->set_cursor_grab(true));
            results.hide = text(window->set_cursor_visible(false));
            results.centre = text(window->set_cursor_position(static_cast<std::int32_t>(results.size.width / 2),
                                                              static_cast<std::int32_t>(results.size.height / 2)));
            std::string off = text(window->set_cursor_grab(false));
            results.release = off == "ok" ? text(window->set_cursor_visible(true)) : off;
        }
        // A page that listens gets the first close request instead of a closed window, and closes the
        // window through the core; the answer still reaches it.
        run_in_page(view,
                    "window.__closeAsked = new Promise((resolve) => "
                    "window.__vantarel.listen('vantarel:close-requested', () => resolve('asked')));"
                    "await new Promise((resolve) => setTimeout(resolve, 100)); return 'listening';");
        gtk_window_close(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view))));
        results.close_event = run_in_page(view, "return await window.__closeAsked;");
        results.open_after_close_request = host != nullptr && host->window() != nullptr;
        run_in_page(view, "window.__vantarel.invoke('destroy'); return 'sent';");
    };

    auto shell = make_gtk_shell(options);
    auto status = shell->run(std::move(app));
    for (std::thread& t : repliers) t.join();
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(setups, 1);
    ASSERT_TRUE(results.ran) << "the page never finished loading";

    ASSERT_TRUE(results.shot) << "no snapshot";
    EXPECT_GT(results.shot->width, 0);
    // The page's own background (so the page and its inline style were served), with text drawn on it.
    EXPECT_EQ(results.shot->corner, 0xf4f1eau);
    EXPECT_GT(results.shot->differing, 200u);

    EXPECT_EQ(results.echo, "{\"echo\":{\"n\":41,\"s\":\"é\"}}");
    EXPECT_EQ(results.failure, "{\"code\":\"validation\",\"message\":\"No.\",\"retryable\":false}");
    EXPECT_EQ(results.event, "[true,{\"changed\":3}]");
    EXPECT_EQ(results.forged, "\"refused\"");
    EXPECT_EQ(calls, (std::vector<std::string>{"echo", "fail", "emit", "destroy"}))
        << "the forged call must not get through";
    EXPECT_EQ(results.close_event, "\"asked\"");
    EXPECT_TRUE(results.open_after_close_request);
    EXPECT_EQ(results.confirm, "true");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "Remove this box?");
    EXPECT_EQ(results.bridge_bases, "[\"vantarel-source://localhost/\",\"vantarel-media://localhost/\"]");

    // Ranges, the largest answer and refusals as in the loopback host; a file cut while it streams fails
    // the load instead of arriving short. The range refusal exposes no header to the page (its fixed
    // header list has no Access-Control-Expose-Headers), so its Content-Range reads as null.
    const auto sum = [&](std::size_t from, std::size_t count) {
        return std::to_string(byte_sum(std::string_view(large).substr(from, count)));
    };
    EXPECT_EQ(results.media, "[[206,\"bytes 2-5/10\",4," + std::to_string(byte_sum("DF-5")) + "],[200,null,10," +
                                 std::to_string(byte_sum("%PDF-56789")) + "],[416,null,0,0]," +
                                 "[206,\"bytes 0-16777215/20000000\",16777216," + sum(0, 16'777'216) + "]," +
                                 "[206,\"bytes 16777216-19999999/20000000\",3222784," + sum(16'777'216, 3'222'784) +
                                 "],[404,null,0,0]]");
    EXPECT_EQ(results.cut_media, "\"failed\"");

    EXPECT_GE(results.size.width, 960u);
    EXPECT_GE(results.size.height, 640u);
    EXPECT_EQ(results.grab, "ok");
    EXPECT_EQ(results.hide, "ok");
    EXPECT_EQ(results.centre, "ok");
    EXPECT_EQ(results.release, "ok");
}

}  // namespace
}  // namespace vantarel::shell
