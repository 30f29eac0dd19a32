#include "app/intents/IntentCommandRunner.h"

#include "app/intents/IntentClient.h"
#include "app/intents/IntentRunner.h"

#include <QEventLoop>

namespace quorva {

namespace {

QString asLine(const QString& text) {
    return text.isEmpty() ? QString() : text + u'\n';
}

IntentCommandRunner::Result fromReply(const IntentReply& reply) {
    if (reply.succeeded)
        return {0, asLine(reply.text), {}};
    return {1, {}, asLine(reply.text)};
}

// The intent's error is kept rather than thrown out of the coroutine, where nobody would catch it.
QCoro::Task<> runInto(IntentRequest request, IntentReply& reply, bool& done, QEventLoop& loop) {
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> run = IntentRunner::run(std::move(request));
        QString text = co_await run;
        reply = IntentReply{true, std::move(text)};
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reply = IntentReply{false, IntentRunner::messageOf(failure)};
    done = true;
    loop.quit();
}

} // namespace

IntentCommandRunner::Result IntentCommandRunner::execute(const IntentRequest& request,
                                                         const QString& socketName) {
    const IntentClient::Outcome outcome = IntentClient::send(request, socketName);
    switch (outcome.kind) {
    case IntentClient::Outcome::Kind::answered:
        return fromReply(outcome.reply);
    case IntentClient::Outcome::Kind::lost:
        return {1, {}, asLine(lostReplyMessage)};
    case IntentClient::Outcome::Kind::noHost:
        break;
    }
    if (request.isWidgetAction())
        return {0, {}, asLine(noHostNotice)};
    return executeHere(request);
}

IntentCommandRunner::Result IntentCommandRunner::executeHere(const IntentRequest& request) {
    QEventLoop loop;
    IntentReply reply;
    bool done = false;
    runInto(request, reply, done, loop);
    if (!done)
        loop.exec();
    return fromReply(reply);
}

} // namespace quorva
