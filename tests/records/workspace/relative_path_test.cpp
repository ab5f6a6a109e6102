/*
 * Checks the portable form of a relative path: an encoding name plus one hex string for each path
 * component. Encoding and decoding are tried against each other first, then each is given input it
 * must refuse, with the length limits tested on both sides of their edge. The last test reads the
 * record from JSON, where only the shape counts. A path that reads well can therefore still fail
 * in decode_relative_path, and callers need both steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/workspace/relative_path.hpp"
#include "test_support.hpp"

namespace vantarel::records::workspace {
namespace {

using testing::tree;

// Stores the components unchecked, so the decoding tests can build paths that the encoder would
// refuse to produce.
PortableRelativePath path_of(std::vector<std::string> components) {
    return PortableRelativePath{std::string(kWindowsUtf16leHex), std::move(components)};
}

TEST(PortableRelativePath, EncodesEachNameAsUtf16LittleEndianHex) {
    // "A" is one unit, "é" one unit, U+1F600 a surrogate pair.
    const auto path = encode_relative_path({"Docs", "caf\xC3\xA9", "\xF0\x9F\x98\x80"}).value();
    EXPECT_EQ(path.encoding, "windows-utf16le-hex");
    // Each UTF-16 unit becomes four lower-case digits, low byte first: "D" is 0x0044 and gives
    // 4400. U+1F600 splits into the units D83D and DE00, which gives 3dd8 and then 00de.
    EXPECT_EQ(path.components, (std::vector<std::string>{"44006f0063007300", "630061006600e900", "3dd800de"}));
    EXPECT_EQ(decode_relative_path(path).value(),
              (std::vector<std::string>{"Docs", "caf\xC3\xA9", "\xF0\x9F\x98\x80"}));
}

TEST(PortableRelativePath, EncodingRefusesWhatPeersWouldRefuse) {
    // The last two rows sit one past a limit: 65 components where 64 are allowed, and 32769
    // characters, which need 32769 * 4 = 131076 digits. The accepted cases after the loop sit
    // exactly on both limits.
    const std::vector<std::vector<std::string>> refused{
        {"ok", "\xFF\xFE"},      // not UTF-8: cannot be published
        {"ok", "\xED\xA0\x80"},  // an encoded surrogate is not UTF-8 either
        {""},
        {"."},
        {".."},
        {"a/b"},
        {"a\\b"},
        {std::string("a\0b", 3)},
        std::vector<std::string>(65, "x"),
        {std::string(32769, 'x')},  // more than 131,072 digits
    };
    for (const auto& names : refused) EXPECT_FALSE(encode_relative_path(names).has_value()) << names.size();
    EXPECT_TRUE(encode_relative_path(std::vector<std::string>(64, "x")).has_value());
    EXPECT_TRUE(encode_relative_path({std::string(32768, 'x')}).has_value());
    // Three dots, surrounding spaces and a leading dot are ordinary names; only the exact names
    // "." and ".." are refused above.
    EXPECT_TRUE(encode_relative_path({"...", " a ", ".hidden"}).has_value());
}

TEST(PortableRelativePath, DecodingRefusesAnythingButPlainNames) {
    // Each bad component follows the valid "4100", so the refusal must come from the second one.
    // This also shows that one bad component fails the whole path.
    const struct {
        std::string component;
        std::string_view why;
    } refused[] = {
        {"", "empty name"},
        {"2e00", "."},
        {"2e002e00", ".."},
        {"61002f006200", "a/b"},
        {"61005c006200", "a\\b"},
        {"610000006200", "NUL"},
        {"00d8", "lone high surrogate"},
        {"00dc4100", "lone low surrogate"},
        {"3dd8", "high surrogate at the end"},
        {"4100e", "odd digit count"},
        {"410042", "not whole code units"},
        {"4A00", "upper-case digit"},
        {"zz00", "not hexadecimal"},
        {std::string(131076, '4'), "beyond the digit cap"},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(decode_relative_path(path_of({"4100", r.component})).has_value()) << r.why;

    // 32768 units of four digits make exactly 131072 digits, the longest component that still
    // decodes.
    std::string at_cap;
    for (int i = 0; i < 131072 / 4; ++i) at_cap += "4100";
    EXPECT_EQ(decode_relative_path(path_of({at_cap})).value().at(0), std::string(32768, 'A'));
    EXPECT_TRUE(decode_relative_path(path_of(std::vector<std::string>(64, "4100"))).has_value());
    EXPECT_FALSE(decode_relative_path(path_of(std::vector<std::string>(65, "4100"))).has_value());
}

TEST(PortableRelativePath, EncodingNames) {
    EXPECT_TRUE(decode_relative_path(path_of({})).value().empty());
    // The name unix-bytes-hex is accepted with no components but refused as soon as there is one
    // to decode. An unknown name such as utf8 is refused even when empty, and the match is
    // case-sensitive.
    EXPECT_FALSE(decode_relative_path({"unix-bytes-hex", {"41"}}).has_value());
    EXPECT_TRUE(decode_relative_path({"unix-bytes-hex", {}}).has_value());
    EXPECT_FALSE(decode_relative_path({"Windows-UTF16LE-hex", {"4100"}}).has_value());
    EXPECT_FALSE(decode_relative_path({"utf8", {}}).has_value());
}

TEST(PortableRelativePath, RecordReadingChecksShapeOnly) {
    auto read = [](std::string_view text) {
        return json::read_value<PortableRelativePath>(tree(text).value(), json::ReadMode::Strict);
    };
    EXPECT_TRUE(read(R"({"encoding":"windows-utf16le-hex","components":[]})").has_value());
    // Neither the unknown encoding nor the non-hex "zz" stops the record from being read; both are
    // left for decoding to refuse.
    EXPECT_EQ(read(R"({"encoding":"other","components":["zz"]})").value().encoding, "other");
    EXPECT_EQ(read(R"(["windows-utf16le-hex",["4100"]])").value(), path_of({"4100"}));
    EXPECT_FALSE(read(R"({"encoding":"windows-utf16le-hex","components":[],"root":"C:"})").has_value());
    EXPECT_FALSE(read(R"({"encoding":"windows-utf16le-hex","components":[1]})").has_value());
    EXPECT_FALSE(read(R"({"encoding":"windows-utf16le-hex","components":"4100"})").has_value());
    EXPECT_FALSE(read(R"(["windows-utf16le-hex"])").has_value());
}

}  // namespace
}  // namespace vantarel::records::workspace
