#pragma once

#include "shared/models/Tag.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace quorva {

// Tag colours come from the whole tag list, never from the user: active tags spread evenly
// around the hue circle in name order, at one lightness and chroma; an archived tag sits on the
// boundary between its active neighbours and moves nobody. Callers recolour the whole list
// whenever it changes. All operations are pure and thread-safe.
class TagColorGenerator {
public:
    // Scripts whose letters place a lone name on the hue circle, in the order they are tried.
    enum class Alphabet {
        latin,
        cyrillic,
        greek,
        hebrew,
        arabic,
        georgian,
        armenian,
        thai,
        devanagari,
        bengali,
        tamil,
        telugu,
        kannada,
        malayalam,
        digits,
    };
    static constexpr std::array<Alphabet, 15> allAlphabets = {
        Alphabet::latin,    Alphabet::cyrillic, Alphabet::greek,   Alphabet::hebrew,     Alphabet::arabic,
        Alphabet::georgian, Alphabet::armenian, Alphabet::thai,    Alphabet::devanagari, Alphabet::bengali,
        Alphabet::tamil,    Alphabet::telugu,   Alphabet::kannada, Alphabet::malayalam,  Alphabet::digits,
    };

    static int size(Alphabet alphabet);
    // The index of one user-perceived character: its locale-independent lower case, first code
    // point only (a base letter with combining marks counts as the base letter).
    static std::optional<int> index(Alphabet alphabet, const QString& character);
    static bool contains(Alphabet alphabet, const QString& character);

    // The same tags in the same order, each with its colour recomputed.
    static QList<Tag> colored(const QList<Tag>& tags);
    // The colour a new active tag of this name would get if added to the list.
    static QString color(const QString& name, const QList<Tag>& among);
    // The colours these names get when added as new active tags one after another: the i-th is
    // color(names[i], among followed by the first i names). Takes n log n time where calling color()
    // in turn would take quadratic time.
    static QStringList colorsAddedInTurn(const QStringList& names, const QList<Tag>& among);
    // The colour of a name on its own, without a list.
    static QString color(const QString& name);
    // One hue in degrees per name, in input order.
    static QList<double> spreadHues(const QStringList& names);
    static QStringList spreadColors(const QStringList& names);

    // The name order: case-, accent-insensitive with digit runs compared by value, then the
    // plain code point order of the composed texts as the tie-break.
    static bool precedes(const QString& a, const QString& b);

    // The hue of a name on its own: the letters of the first script in alphabet order that occurs
    // in it read as a fraction of the circle, or a hash of the text when none does.
    static double computeHue(const QString& name);

    TagColorGenerator() = delete;

private:
    struct NameHue {
        QString name;
        double hue;
    };
    static double hueBetweenNeighbours(const QString& name, const QList<NameHue>& sorted);
    static QStringList extractChars(const QString& name, Alphabet alphabet);
    static double hueFromChars(const QStringList& characters, Alphabet alphabet);
    static double hueFromHash(const QString& name);
    static QString tagColor(double hue);
};

} // namespace quorva
