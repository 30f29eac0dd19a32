/*
 * Shares one clock across the process and, in each MainClock, samples it every second for the
 * bound texts.
 */
#include "MainClock.h"

#include "shared/tracking/SystemClock.h"

namespace quorva {

namespace {
std::shared_ptr<Clock>& installedClock() {
    static std::shared_ptr<Clock> clock;
    return clock;
}
} // namespace

// A MainClock already built keeps its old clock; only later ones and the static now() see the new
// one.
void MainClock::install(std::shared_ptr<Clock> clock) { installedClock() = std::move(clock); }

std::shared_ptr<Clock> MainClock::clock() {
    if (!installedClock())
        installedClock() = std::make_shared<SystemClock>();
    return installedClock();
}

MainClock::MainClock(QObject* parent) : QObject(parent), m_clock(clock()), m_now(m_clock->now()) {
    m_timer = m_clock->startRepeating(std::chrono::seconds(1), [this] { tick(); });
}

MainClock::~MainClock() = default;

void MainClock::tick() {
    // Stored before the signal, because bindings read nowMs while it is emitted.
    m_now = m_clock->now();
    emit ticked();
}

} // namespace quorva
