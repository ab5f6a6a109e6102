#pragma once
// Turning a service's result into a command's answer: its record as compact JSON (null for none), or
// its error through the one mapper.

#include <string>

#include "dispatch/failure.hpp"
#include "error/result.hpp"
#include "json/codec.hpp"

namespace vantarel::dispatch {

inline Outcome answer(Result<void> done) {
    if (!done) return Unexpected(Failure::from(std::move(done).error()));
    return std::string(kNoResult);
}

template <class T>
Outcome answer(Result<T> done) {
    if (!done) return Unexpected(Failure::from(std::move(done).error()));
    return json::to_compact(*done);
}

// The empty answer for a service whose value the command does not report (a removal's), or its error.
template <class T>
Outcome answer_without_value(Result<T> done) {
    if (!done) return Unexpected(Failure::from(std::move(done).error()));
    return std::string(kNoResult);
}

// An answer its service already wrote as compact JSON.
inline Outcome answer_written(Result<std::string> written) {
    if (!written) return Unexpected(Failure::from(std::move(written).error()));
    return std::move(written).value();
}

// The call refused with `error` (a dialog that could not be shown, a service's failure).
inline Outcome refusal(CoreError error) { return Unexpected(Failure::from(std::move(error))); }

// Whether the call was refused because the local database was busy; the client retries those.
inline bool refused_as_busy(const Outcome& outcome) {
    if (outcome) return false;
    const records::CommandError* record = outcome.error().record();
    return record != nullptr && record->code == records::ErrorCode::busy;
}

}  // namespace vantarel::dispatch
