#pragma once
// The still-image client over TLS: the system's certificate store, the server name checked against
// the certificate, one connection to the pinned addresses, closed after the one request.

#include <memory>

#include "commands/posters/saving/video_stills.hpp"

namespace vantarel::commands {

std::shared_ptr<StillImageTransport> make_tls_still_image_transport();

}  // namespace vantarel::commands
