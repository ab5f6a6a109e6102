#pragma once
// The terminal sessions of terminal posters as commands see them: the state object `terminals`.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/media_records.hpp"

namespace vantarel::native {

// The interface's channel of one session: sends one compact JSON message from any thread; false once
// the interface side is gone.
using TerminalChannel = std::function<bool(std::string message_json)>;

class TerminalRegistry {
public:
    virtual ~TerminalRegistry() = default;
    // Starts the poster's session, or reattaches the channel to the one it already has. Sizes of 0
    // stand for the default size.
    virtual Result<records::TerminalSessionDto> start_session(std::string_view poster_id, std::string_view world_id,
                                                              std::uint16_t cols, std::uint16_t rows,
                                                              TerminalChannel channel) = 0;
    // Writes typed input to a running session's terminal.
    virtual Result<void> write_input(std::string_view session_id, std::span<const std::uint8_t> bytes) = 0;
    virtual Result<void> resize(std::string_view session_id, std::uint16_t cols, std::uint16_t rows) = 0;
    virtual Result<records::TerminalSessionDto> restart(std::string_view session_id, std::uint16_t cols,
                                                        std::uint16_t rows) = 0;
    virtual Result<void> stop(std::string_view session_id) = 0;
    // Ends the session of one wall poster. A registry that runs no sessions has none to end.
    virtual void stop_poster_sessions(std::string_view poster_id) { (void)poster_id; }
    // Ends every terminal session of every world, as a world switch does. Cannot fail.
    virtual void stop_all_sessions() {}
    // Ends the terminal sessions of one world only, as deleting that world does. Cannot fail.
    virtual void stop_world_sessions(std::string_view world_id) { (void)world_id; }
};

}  // namespace vantarel::native
