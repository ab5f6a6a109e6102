#pragma once
// The bytes a scheme answer carries, whether in memory or as a range of an open file, as a host would
// send them: a file that ends early gives fewer bytes.

#include <unistd.h>

#include <string>

#include "platform/scheme_messages.hpp"

namespace vantarel::testing {

inline std::string scheme_body(const platform::SchemeResponse& response) {
    if (!response.file) return std::string(response.body.begin(), response.body.end());
    std::string out(static_cast<std::size_t>(response.file->length), '\0');
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::pread(response.file->file.get(), out.data() + done, out.size() - done,
                                    static_cast<off_t>(response.file->offset + done));
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    out.resize(done);
    return out;
}

}  // namespace vantarel::testing
