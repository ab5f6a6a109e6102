/*
 * Turns CommandError values into compact JSON and compares the complete text, so a change in
 * member order, spacing or spelling fails. One test walks a table of codes, the other looks at the
 * message.
 */
#include <gtest/gtest.h>

#include "json/codec.hpp"
#include "records/command_error.hpp"

namespace vantarel::records {
namespace {

TEST(CommandErrorWire, CodesUseTheirWireNames) {
    const std::pair<ErrorCode, const char*> names[] = {
        {ErrorCode::not_found, "not_found"},
        {ErrorCode::validation, "validation"},
        {ErrorCode::conflict, "conflict"},
        {ErrorCode::busy, "busy"},
        {ErrorCode::permission_denied, "permission_denied"},
        {ErrorCode::source_missing, "source_missing"},
        {ErrorCode::unsupported, "unsupported"},
        {ErrorCode::unsupported_text_document, "unsupported_text_document"},
        {ErrorCode::text_document_too_large, "text_document_too_large"},
        {ErrorCode::io, "io"},
        {ErrorCode::database, "database"},
    };
    for (auto [code, name] : names) {
        // The expected text is joined from the table's name, so one row checks one code.
        EXPECT_EQ(json::to_compact(CommandError{code, "m", false}),
                  std::string(R"({"code":")") + name + R"(","message":"m","retryable":false})");
    }
}

TEST(CommandErrorWire, MessageIsEscapedAndMembersKeepTheirOrder) {
    EXPECT_EQ(json::to_compact(CommandError{ErrorCode::conflict, "Say \"hi\"\n\u00e9", true}),
              "{\"code\":\"conflict\",\"message\":\"Say \\\"hi\\\"\\n\u00e9\",\"retryable\":true}");
}

}  // namespace
}  // namespace vantarel::records
