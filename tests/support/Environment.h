#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace quorva::test {

// Environment variables a test sets: unset while it lives, and given back as the process had them
// when it goes.
//   const test::ClearedEnvironment environment{"XDG_RUNTIME_DIR", "PATH"};
class ClearedEnvironment {
public:
    ClearedEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                       : std::nullopt);
            qunsetenv(name);
        }
    }
    ~ClearedEnvironment() {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    ClearedEnvironment(const ClearedEnvironment&) = delete;
    ClearedEnvironment& operator=(const ClearedEnvironment&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

} // namespace quorva::test
