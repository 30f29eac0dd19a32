#include "ViewClock.h"

#include "shared/tracking/SystemClock.h"

namespace quorva {

namespace {
std::shared_ptr<Clock>& injected() {
    static std::shared_ptr<Clock> clock;
    return clock;
}
} // namespace

ViewClock::ViewClock(std::shared_ptr<Clock> source, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_now(m_source->now()) {
    m_timer = m_source->startRepeating(tickInterval, [this] {
        m_now = m_source->now();
        emit tick();
    });
}

ViewClock::~ViewClock() = default;

void ViewClock::setSource(std::shared_ptr<Clock> source) { injected() = std::move(source); }

std::shared_ptr<Clock> ViewClock::source() {
    if (!injected())
        injected() = std::make_shared<SystemClock>();
    return injected();
}

ViewClock* ViewClock::create(QQmlEngine*, QJSEngine*) { return new ViewClock(source()); }

} // namespace quorva
