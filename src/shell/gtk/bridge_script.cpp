/*
 * Makes the JavaScript texts that pass between the native host and the page. The injected script
 * gives the page a frozen bridge object whose calls post a message with the token and wait for a
 * reply envelope, which it turns into a result or a throw. Events and channel messages go the
 * other way, as short scripts that call the core object, so the injected script must have run in
 * the page before them.
 */
#include "shell/gtk/bridge_script.hpp"

#include "json/writer.hpp"

namespace vantarel::shell::gtk {

namespace {

// Gives a JSON string literal with its quotes, so a quote or backslash in the text cannot end the
// literal early.
std::string quoted(std::string_view text) { return json::to_compact(json::Value::string(text)); }

// Does nothing in a subframe or where the bridge already exists. Each listen call wraps its
// callback in a new entry, so one function added twice is called twice and removed separately.
// Events go to a copy of the set, so callbacks may add or remove listeners during delivery.
constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  if (window !== window.top || window.__vantarel) return;
  const token = __TOKEN__;
  const handler = window.webkit.messageHandlers.vantarel;
  const post = (message) => handler.postMessage(Object.assign({ token }, message)).then((text) => {
    const envelope = JSON.parse(text);
    if ("ok" in envelope) return envelope.ok;
    throw envelope.err;
  });
  const listeners = new Map();
  const channels = new Map();
  let nextChannel = 1;
  const bridge = Object.freeze({
    platform: "gtk",
    sourceBase: "vantarel-source://localhost/",
    mediaBase: "vantarel-media://localhost/",
    invoke(command, args) {
      return post({ kind: "invoke", command: String(command), args: JSON.stringify(args === undefined ? {} : args) });
    },
    listen(event, callback) {
      const name = String(event);
      if (name === __CLOSE_EVENT__) post({ kind: "listen-close-request" }).catch(() => {});
      if (!listeners.has(name)) listeners.set(name, new Set());
      const entry = { callback };
      listeners.get(name).add(entry);
      return Promise.resolve(async () => { listeners.get(name).delete(entry); });
    },
    channel(onmessage) {
      const id = nextChannel++;
      const channel = {
        onmessage,
        toJSON() { return { __channel: id }; },
        close() {
          channels.delete(id);
          post({ kind: "close-channel", channel: id }).catch(() => {});
        },
      };
      channels.set(id, channel);
      return channel;
    },
    message(text, options) {
      const o = options || {};
      return post({ kind: "message", text: String(text), title: String(o.title || ""),
                    level: String(o.kind || "info"), buttons: String(o.buttons || "Ok") });
    },
  });
  const core = Object.freeze({
    event(name, payload) {
      const set = listeners.get(name);
      if (set) for (const entry of Array.from(set)) entry.callback(payload);
    },
    channel(id, message) {
      const channel = channels.get(id);
      if (channel && typeof channel.onmessage === "function") channel.onmessage(message);
    },
  });
  Object.defineProperty(window, "__vantarel", { value: bridge });
  Object.defineProperty(window, "__vantarelCore", { value: core });
})();
)JS";

}  // namespace

std::string bridge_script(std::string_view token) {
    std::string script(kScript);
    // The counts 9 and 15 are the lengths of the two placeholders. Renaming one only in kScript
    // makes find return npos, and replace then throws std::out_of_range.
    script.replace(script.find("__TOKEN__"), 9, quoted(token));
    script.replace(script.find("__CLOSE_EVENT__"), 15, quoted(kCloseRequestEvent));
    return script;
}

std::string reply_envelope(bool resolved, std::string_view json) {
    std::string out = resolved ? "{\"ok\":" : "{\"err\":";
    // Goes in unescaped, so it must be one complete JSON value; an empty text would make
    // JSON.parse fail in the page.
    out += json;
    out += '}';
    return out;
}

std::string event_script(std::string_view event, std::string_view payload_json) {
    // Only the name is quoted here; the payload becomes part of the script's source and must
    // already be JSON.
    return "window.__vantarelCore.event(" + quoted(event) + "," + std::string(payload_json) + ");";
}

std::string channel_script(std::uint64_t channel, std::string_view message_json) {
    return "window.__vantarelCore.channel(" + std::to_string(channel) + "," + std::string(message_json) + ");";
}

// The slash must follow the origin at once, so a longer host such as "localhost2" is refused, and
// so is the bare origin.
bool is_app_page(std::string_view uri) {
    return uri.starts_with(kAppOrigin) && uri.size() > kAppOrigin.size() && uri[kAppOrigin.size()] == '/';
}

}  // namespace vantarel::shell::gtk
