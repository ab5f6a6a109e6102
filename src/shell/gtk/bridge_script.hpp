#pragma once
// The page side of the desktop bridge (documented in gtk_shell.hpp) and the texts the host sends back
// into the page: replies, core events and channel messages.

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/shell.hpp"

namespace vantarel::shell::gtk {

inline constexpr std::string_view kAppOrigin = "vantarel-app://localhost";
inline constexpr std::string_view kMessageHandler = "vantarel";
// The core event a page that listens for it receives on the first close request of the window.
using shell::kCloseRequestEvent;

// The injected script, holding this run's token.
std::string bridge_script(std::string_view token);

// What a posted message's promise resolves with: {"ok":<json>} or {"err":<json>}.
std::string reply_envelope(bool resolved, std::string_view json);

// Script texts run in the page to deliver a core event and a channel message.
std::string event_script(std::string_view event, std::string_view payload_json);
std::string channel_script(std::uint64_t channel, std::string_view message_json);

// True when `uri` is a page of the app's own origin.
bool is_app_page(std::string_view uri);

}  // namespace vantarel::shell::gtk
