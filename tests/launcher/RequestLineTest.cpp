// The lines on the intent socket, which the launcher, the subcommand program and the running
// application all write and read through CommandRequest and CommandReply.

#include "launcher/CommandRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace quorva {
namespace {

using launcher::CommandReply;
using launcher::CommandRequest;

// Texts a user may type: quotes, backslashes, control characters, non-ASCII letters and emoji, and
// U+FEFF, which a reader must not take for a byte-order mark.
const std::string awkwardTexts[] = {"",
                                    "Work",
                                    "say \"hi\" \\ back/slash",
                                    "line\nbreak\ttab\rreturn\b\f",
                                    std::string("nul\0byte\x01\x1f", sizeof("nul\0byte\x01\x1f") - 1),
                                    "Grüße, 東京, 🚀",
                                    "\xEF\xBB\xBF",
                                    "\xEF\xBB\xBFx",
                                    "\x7f delete"};

// Writes each text in each member that can carry it and reads the line back. An unset member and
// an empty text are separate cases: {} leaves the member unset, while the first of the awkward
// texts is empty.
TEST(RequestLine, EveryKindReadsBackAsItWasWritten) {
    for (const std::string& text : awkwardTexts) {
        SCOPED_TRACE(text);
        const CommandRequest requests[] = {
            {CommandRequest::Kind::startTimer, text, text, {}, {}},
            {CommandRequest::Kind::startTimer, {}, {}, {}, {}},
            {CommandRequest::Kind::stopTimer, {}, {}, {}, {}},
            {CommandRequest::Kind::startTimerFromWidget, {}, {}, text, {}},
            {CommandRequest::Kind::startTimerFromWidget, {}, {}, {}, {}},
            {CommandRequest::Kind::stopTimerFromWidget, {}, {}, {}, text},
            {CommandRequest::Kind::stopAllTimersFromWidget, {}, {}, {}, {}},
            {CommandRequest::Kind::showMainWindow, {}, {}, {}, {}},
        };
        for (const CommandRequest& request : requests) {
            const std::string line = request.encoded();
            // The first line feed must also be the last character. A text such as "line\nbreak"
            // therefore has to be escaped, or a reader that stops at the first line feed would get
            // half a request.
            ASSERT_EQ(line.find('\n'), line.size() - 1) << "one request is one line";
            EXPECT_EQ(CommandRequest::decode(line), request) << line;
        }
    }
}

// Each kind under the name the other side looks for.
TEST(RequestLine, NamesEachKind) {
    // The loop below would pass with any number of kinds, so the count is what fails when one is
    // added or dropped.
    ASSERT_EQ(CommandRequest::kinds.size(), 6u);
    for (const auto& [kind, name] : CommandRequest::kinds) {
        CommandRequest request;
        request.kind = kind;
        const std::string line = request.encoded();
        // The closing quote belongs to the search: startTimer is also the beginning of
        // startTimerFromWidget, and without the quote the longer name would pass for the shorter.
        EXPECT_NE(line.find("\"intent\":\"" + std::string(name) + "\""), std::string::npos) << line;
    }
    CommandRequest start;
    start.tagName = "Work";
    start.comment = "a \"note\"";
    // Compares the whole line, which fixes the order of the members and shows that unset ones are
    // left out rather than written as null.
    EXPECT_EQ(start.encoded(),
              "{\"intent\":\"startTimer\",\"tagName\":\"Work\",\"comment\":\"a \\\"note\\\"\"}\n");
}

// Such bytes arrive as replacement characters, the rest of the text intact, as the application
// reads them from its own arguments.
TEST(RequestLine, BytesThatAreNotUtf8ArriveReplacedAndTheRestIntact) {
    // U+FFFD in UTF-8.
    const std::string_view replacement = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        std::string_view before;
        std::string_view after;
    };
    // In turn: a lone Latin-1 letter, two bytes that UTF-8 never uses, the first two bytes of a
    // three-byte character, an encoded surrogate, and a slash written in two bytes instead of one.
    // Only the text around them and the presence of a replacement are checked, so the number of
    // replacement characters per broken sequence stays open.
    for (const Case& c :
         {Case{"caf\xe9", "caf", ""}, Case{"\xff\xfe", "", ""}, Case{"cut \xe2\x82", "cut ", ""},
          Case{"\xed\xa0\x80 surrogate", "", " surrogate"}, Case{"\xc0\xaf overlong", "", " overlong"}}) {
        CommandRequest request;
        request.comment = c.text;
        const std::optional<CommandRequest> read = CommandRequest::decode(request.encoded());
        ASSERT_TRUE(read) << c.text;
        ASSERT_TRUE(read->comment) << c.text;
        const std::string& comment = *read->comment;
        EXPECT_TRUE(comment.starts_with(c.before)) << c.text;
        EXPECT_TRUE(comment.ends_with(c.after)) << c.text;
        EXPECT_NE(comment.find(replacement), std::string::npos) << c.text;
    }
}

// A line written by another hand: spaces, members in any order, members it does not know, null
// for a text that is not there, and JSON's escapes.
TEST(RequestLine, ReadsWhatJsonAllowsAndRefusesTheRest) {
    struct Case {
        std::string_view line;
        std::optional<CommandRequest> expected;
    };
    // The accepted lines show that the final line feed is optional, that an unknown member is
    // skipped with all that is nested in it, and that an escaped surrogate pair becomes one
    // character: d83d and de80 give 0x10000 + 0x3d * 0x400 + 0x280 = U+1F680. Among the refused,
    // names must match in case, null is no intent although it may stand for a text, and a second
    // object may not follow. A raw byte that is not UTF-8 is refused here, whereas encoded()
    // replaces it when writing.
    const Case cases[] = {
        {R"( { "tagName" : "Work" , "intent" : "startTimer", "source": {"app": [1, 2.5e1, true]} } )",
         CommandRequest{CommandRequest::Kind::startTimer, "Work", {}, {}, {}}},
        {R"({"intent":"startTimer","tagName":null,"comment":"\u00fc\u6771\ud83d\ude80\/"})",
         CommandRequest{CommandRequest::Kind::startTimer, {}, "ü東🚀/", {}, {}}},
        {R"({"intent":"stopTimerFromWidget"})",
         CommandRequest{CommandRequest::Kind::stopTimerFromWidget, {}, {}, {}, {}}},
        {"{\"intent\":\"stopAllTimersFromWidget\"}\n",
         CommandRequest{CommandRequest::Kind::stopAllTimersFromWidget, {}, {}, {}, {}}},
        {"", std::nullopt},
        {"{", std::nullopt},
        {"[]", std::nullopt},
        {"{}", std::nullopt},
        {R"({"intent":"formatDisk"})", std::nullopt},
        {R"({"intent":"StartTimer"})", std::nullopt},
        {R"({"intent":3})", std::nullopt},
        {R"({"intent":null})", std::nullopt},
        {R"({"intent":"startTimer","tagName":5})", std::nullopt},
        {R"({"intent":"startTimer","comment":false})", std::nullopt},
        {R"({"intent":"startTimerFromWidget","tagId":{}})", std::nullopt},
        {R"({"intent":"stopTimerFromWidget","timerId":[]})", std::nullopt},
        {R"({"intent":"stopTimer"} {"intent":"stopTimer"})", std::nullopt},
        {"{\"intent\":\"startTimer\",\"tagName\":\"caf\xe9\"}", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandRequest::decode(c.line), c.expected) << c.line;
}

TEST(ReplyLine, EveryReplyReadsBackAsItWasWritten) {
    for (const std::string& text : awkwardTexts) {
        // The three pairs are written under the names result, error and kept, in that order.
        // Success together with kept is left out, having no name of its own.
        for (const auto& [succeeded, kept] : {std::pair{true, false}, {false, false}, {false, true}}) {
            const CommandReply reply{succeeded, text, kept};
            const std::string line = reply.encoded();
            ASSERT_EQ(line.find('\n'), line.size() - 1) << "one reply is one line";
            EXPECT_EQ(CommandReply::decode(line), reply) << line;
        }
    }
    // These replies fix the exact lines. Where the third member is not given, kept is false and a
    // failure is written as an error.
    EXPECT_EQ(CommandReply({true, "Stopped 2 timer(s)"}).encoded(), "{\"result\":\"Stopped 2 timer(s)\"}\n");
    EXPECT_EQ(CommandReply({false, "Disk full"}).encoded(), "{\"error\":\"Disk full\"}\n");
    EXPECT_EQ(CommandReply({false, "Not saved yet", true}).encoded(), "{\"kept\":\"Not saved yet\"}\n");
}

TEST(ReplyLine, ReadsEscapesAndRefusesWhatIsNoReply) {
    struct Case {
        const char* line;
        std::optional<CommandReply> expected;
    };
    const Case cases[] = {
        {R"({"result":"Timer started at 14:05"})", CommandReply{true, "Timer started at 14:05"}},
        {R"( { "error" : "No \"tag\"\n" , "extra": [1, {"a": null}], "n": -1.5e3 } )",
         CommandReply{false, "No \"tag\"\n"}},
        {R"({"result":"\u00fc\u6771\ud83d\ude80\/"})", CommandReply{true, "ü東🚀/"}},
        {R"({"result":""})", CommandReply{true, ""}},
        {R"({"result":"a","error":"b"})", std::nullopt},
        {R"({"kept":"a","error":"b"})", std::nullopt},
        {R"({"kept":"Not saved yet"})", CommandReply{false, "Not saved yet", true}},
        {R"({"result":"a","error":null})", std::nullopt},
        {R"({"result":1})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"result":"a"} trailing)", std::nullopt},
        {R"({"result":"a")", std::nullopt},
        {R"({"result":"a\q"})", CommandReply{true, "aq"}},
        {R"({"result":"a\u12"})", std::nullopt},
        {"{\"result\":\"raw\tcontrol\"}", CommandReply{true, "raw\tcontrol"}},
        {R"(["result","a"])", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandReply::decode(c.line), c.expected) << c.line;
}

} // namespace
} // namespace quorva
