/*
 * Fills named places in a template in a single pass from left to right, so braces inside an
 * inserted value are not expanded again.
 */
#include "error/message_template.hpp"

namespace vantarel {

std::string fill_message(std::string_view message_template, std::initializer_list<TemplateValue> values) {
    std::string out;
    out.reserve(message_template.size() + 64);
    std::size_t at = 0;
    while (at < message_template.size()) {
        const std::size_t open = message_template.find('{', at);
        if (open == std::string_view::npos) break;
        const std::size_t close = message_template.find('}', open);
        if (close == std::string_view::npos) break;
        const std::string_view name = message_template.substr(open + 1, close - open - 1);
        const TemplateValue* found = nullptr;
        for (const TemplateValue& value : values) {
            // The search does not stop at a match, so the last of several equal names wins.
            if (value.first == name) found = &value;
        }
        out.append(message_template.substr(at, open - at));
        if (found) {
            out.append(found->second);
        } else {
            // An unknown name is copied with its braces, which leaves the gap visible in the text.
            out.append(message_template.substr(open, close - open + 1));
        }
        at = close + 1;
    }
    out.append(message_template.substr(at));
    return out;
}

}  // namespace vantarel
