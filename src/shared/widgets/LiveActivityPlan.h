#pragma once

#include "shared/widgets/LiveActivityContent.h"
#include "shared/widgets/WidgetTimer.h"

#include <QList>

#include <optional>

namespace quorva {

// What to do with the live activity so that it shows the running timers.
class LiveActivityPlan {
public:
    enum class Kind { start, update, end, none };

    static LiveActivityPlan start(LiveActivityContent content) { return {Kind::start, std::move(content)}; }
    static LiveActivityPlan update(LiveActivityContent content) { return {Kind::update, std::move(content)}; }
    static LiveActivityPlan end() { return {Kind::end, std::nullopt}; }
    static LiveActivityPlan none() { return {Kind::none, std::nullopt}; }

    // `current` is what the activity shows now (nothing when none is shown); `timers` the running
    // timers in display order. An activity is started for the first timer, ended after the last
    // one, and updated only when the content it would show differs.
    static LiveActivityPlan decide(const std::optional<LiveActivityContent>& current,
                                   const QList<WidgetTimer>& timers);

    Kind kind() const { return m_kind; }
    // Present for start and update.
    const std::optional<LiveActivityContent>& content() const { return m_content; }

    friend bool operator==(const LiveActivityPlan&, const LiveActivityPlan&) = default;

private:
    LiveActivityPlan(Kind kind, std::optional<LiveActivityContent> content)
        : m_kind(kind), m_content(std::move(content)) {}

    Kind m_kind;
    std::optional<LiveActivityContent> m_content;
};

} // namespace quorva
