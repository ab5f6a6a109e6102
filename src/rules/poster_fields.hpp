#pragma once
// The checks every value typed into a poster passes before anything is stored: title, optional texts,
// size and height on the wall, and the two kinds of address a poster may lead to. Pure functions; each
// answers the normalised value or its first failure.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"

namespace vantarel::rules {

inline constexpr std::size_t kPosterTitleMaxCharacters = 80;
inline constexpr std::size_t kPosterBodyMaxCharacters = 480;
inline constexpr std::size_t kPosterBadgeMaxCharacters = 40;
inline constexpr std::size_t kPosterAltTextMaxCharacters = 160;
inline constexpr std::int32_t kMaxPosterCells = 8;

// Trimmed; 1 to 80 characters without a control character, else InvalidPoster.
Result<std::string> validate_poster_title(std::string_view text);

// Absent stays absent. Multi-line texts have CR LF and lone CR turned into LF first. The length limit
// counts the text before trimming; every control character is refused except LF in a multi-line text.
// A text that is empty after trimming is absent. Failures are InvalidPoster.
Result<std::optional<std::string>> normalize_optional_poster_text(const std::optional<std::string>& text,
                                                                  std::size_t max_characters, bool multi_line);

// Height 0.8 to 5.0 m and the poster between 0.2 m and 5.2 m above the floor, else InvalidPosterSize (also
// for a value that is not finite); 1 to 8 cells, else InvalidPosterPlace.
Result<void> validate_poster_geometry(double height_meters, double vertical_center_meters, std::int32_t cells);

// An http or https address with a host and without credentials, at most 2,048 characters after
// trimming; the trimmed text as typed, or InvalidPoster.
Result<std::string> validate_website_url(std::string_view text);

// The public HTTPS rules of url::normalize_internet_world_url, with InvalidInternetWorldUrl for a refusal.
Result<std::string> normalize_internet_world_url(std::string_view text);

}  // namespace vantarel::rules
