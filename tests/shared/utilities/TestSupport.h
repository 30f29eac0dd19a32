#pragma once

// Readable gtest output for Qt values, and small builders shared by the domain tests.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <cctype>
#include <ostream>
#include <string>

#include "support/Dates.h"
#include "support/Printers.h"

namespace quorva::test {

// Names the cases of a parameterised test after their `label`, every character other than a letter
// or digit written as '_' (gtest accepts no other).
struct LabelAsTestName {
    template <class Info> std::string operator()(const Info& info) const {
        std::string name = info.param.label;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    }
};

} // namespace quorva::test
