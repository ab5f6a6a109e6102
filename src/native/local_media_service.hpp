#pragma once
// What commands may ask of the local media registry, as the state object the dispatcher hands them.

#include <string_view>

#include "error/result.hpp"

namespace vantarel::native {

class LocalMediaService {
public:
    virtual ~LocalMediaService() = default;
    // Ends the registration of a media identifier given in any usual UUID text form; an identifier
    // without registration changes nothing.
    virtual Result<void> release(std::string_view media_id) = 0;
};

}  // namespace vantarel::native
