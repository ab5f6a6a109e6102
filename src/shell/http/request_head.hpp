#pragma once
// The head of a parsed request as the admission rules read it. Beast only; shared by the connection and
// the fuzz target of the admission rules, so both read the same fields the same way.

#include <optional>
#include <string_view>

#include <boost/beast/http/message.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "shell/http/request_policy.hpp"

namespace vantarel::shell::http {

// The views point into `message`, which must outlive the head.
template <class Fields>
RequestHead request_head_of(const boost::beast::http::request_header<Fields>& message) {
    namespace bhttp = boost::beast::http;
    auto view = [](boost::beast::string_view v) { return std::string_view(v.data(), v.size()); };
    auto header = [&](auto name) -> std::optional<std::string_view> {
        auto it = message.find(name);
        if (it == message.end()) return std::nullopt;
        return view(it->value());
    };
    return RequestHead{
        view(message.method_string()),
        view(message.target()),
        header(bhttp::field::host),
        header(bhttp::field::origin),
        header("X-Vantarel-Token"),
        header(bhttp::field::cookie),
        boost::beast::websocket::is_upgrade(message),
        message.count(bhttp::field::host) > 1,
    };
}

}  // namespace vantarel::shell::http
