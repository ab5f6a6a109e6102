#pragma once
// Messages with variable parts are written once as templates with `{name}` places, so the text the user
// receives and the list of texts the interface must translate come from the same words.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace vantarel {

using TemplateValue = std::pair<std::string_view, std::string_view>;

// The template with each `{name}` of `values` replaced by its value; other braces stay as written.
std::string fill_message(std::string_view message_template, std::initializer_list<TemplateValue> values);

}  // namespace vantarel
