// The launcher writes the requests and reads the replies that the application's IntentRequest and
// IntentReply read and write: each side's line must mean the same to the other.

#include "app/intents/IntentRequest.h"
#include "launcher/CommandRequest.h"

#include <gtest/gtest.h>

namespace quorva {
namespace {

using launcher::CommandReply;
using launcher::CommandRequest;

// Texts a user may type: quotes, backslashes, control characters, non-ASCII letters and emoji.
const std::string awkwardTexts[] = {"",
                                    "Work",
                                    "say \"hi\" \\ back/slash",
                                    "line\nbreak\ttab\rreturn\b\f",
                                    std::string("nul\0byte\x01\x1f", sizeof("nul\0byte\x01\x1f") - 1),
                                    "Grüße, 東京, 🚀",
                                    "\x7f delete"};

std::optional<QString> qt(const std::optional<std::string>& text) {
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

TEST(RequestLine, TheApplicationReadsEveryRequestAsTheLauncherMeantIt) {
    for (const std::string& text : awkwardTexts) {
        SCOPED_TRACE(text);
        const CommandRequest requests[] = {
            {CommandRequest::Kind::startTimer, text, text, {}, {}},
            {CommandRequest::Kind::startTimer, {}, {}, {}, {}},
            {CommandRequest::Kind::stopTimer, {}, {}, {}, {}},
            {CommandRequest::Kind::startTimerFromWidget, {}, {}, text, {}},
            {CommandRequest::Kind::stopTimerFromWidget, {}, {}, {}, text},
            {CommandRequest::Kind::stopAllTimersFromWidget, {}, {}, {}, {}},
        };
        for (const CommandRequest& request : requests) {
            const std::string line = request.encoded();
            ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line";
            const std::optional<IntentRequest> read = IntentRequest::decode(QByteArray::fromStdString(line));
            ASSERT_TRUE(read) << line;
            EXPECT_EQ(int(read->kind), int(request.kind));
            EXPECT_EQ(read->tagName, qt(request.tagName));
            EXPECT_EQ(read->comment, qt(request.comment));
            EXPECT_EQ(read->tagId, qt(request.tagId));
            EXPECT_EQ(read->timerId, QString::fromStdString(request.timerId));
        }
    }
}

// Such bytes arrive as replacement characters, the rest of the text intact, as the application
// reads them from its own arguments.
TEST(RequestLine, BytesThatAreNotUtf8ArriveReplacedAndTheRestIntact) {
    struct Case {
        std::string text;
        const char16_t* before;
        const char16_t* after;
    };
    for (const Case& c :
         {Case{"caf\xe9", u"caf", u""}, Case{"\xff\xfe", u"", u""}, Case{"cut \xe2\x82", u"cut ", u""},
          Case{"\xed\xa0\x80 surrogate", u"", u" surrogate"}, Case{"\xc0\xaf overlong", u"", u" overlong"}}) {
        CommandRequest request;
        request.comment = c.text;
        const std::optional<IntentRequest> read =
            IntentRequest::decode(QByteArray::fromStdString(request.encoded()));
        ASSERT_TRUE(read) << c.text;
        ASSERT_TRUE(read->comment) << c.text;
        const QString comment = *read->comment;
        EXPECT_TRUE(comment.startsWith(QString::fromUtf16(c.before))) << c.text;
        EXPECT_TRUE(comment.endsWith(QString::fromUtf16(c.after))) << c.text;
        EXPECT_TRUE(comment.contains(QChar(0xFFFD))) << c.text;
    }
}

TEST(ReplyLine, TheLauncherReadsEveryReplyAsTheApplicationMeantIt) {
    for (const std::string& text : awkwardTexts) {
        for (const bool succeeded : {true, false}) {
            const QByteArray line = IntentReply{succeeded, QString::fromStdString(text)}.encoded();
            const std::optional<CommandReply> read = CommandReply::decode(line.chopped(1).toStdString());
            ASSERT_TRUE(read) << line.toStdString();
            EXPECT_EQ(*read, (CommandReply{succeeded, text}));
        }
    }
}

TEST(ReplyLine, ReadsEscapesAndRefusesWhatTheApplicationWouldRefuse) {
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
    for (const Case& c : cases) {
        EXPECT_EQ(CommandReply::decode(c.line), c.expected) << c.line;
        // The application's own reading agrees on what is a reply.
        EXPECT_EQ(IntentReply::decode(QByteArray(c.line)).has_value(), c.expected.has_value()) << c.line;
    }
}

} // namespace
} // namespace quorva
