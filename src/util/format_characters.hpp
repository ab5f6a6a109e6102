#pragma once
// Characters that change how a text shows without showing themselves: every format character (category
// Cf: the bidirectional marks, embeddings, overrides and isolates U+061C, U+200E, U+200F, U+202A-202E,
// U+2066-2069, and U+200B-200D, U+2060, U+FEFF, ...) and the line and paragraph separators (Zl, Zp).
// A name holding one can pass for another: with a right-to-left override "photo\u202Egnp.exe" reads
// as "photoexe.png".

#include <string_view>

namespace vantarel::util {

bool is_hidden_format_character(char32_t c);
// Whether the well-formed parts of `text` hold one.
bool contains_hidden_format_character(std::string_view text);

}  // namespace vantarel::util
