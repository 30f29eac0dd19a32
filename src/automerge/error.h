#pragma once

#include <stdexcept>
#include <string>

namespace automerge {

// Every failure of the engine (unreadable bytes, a call on a missing object, an index out of
// range...) is reported with this type; what() is a readable description.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& description) : std::runtime_error(description) {}
};

} // namespace automerge
