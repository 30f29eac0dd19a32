/*
 * Turns colour text into a QColor in two steps: scan reduces the text to a number and a character
 * count, and channels picks the layout from that count. Both public text functions go through this
 * pair, so they agree on what a given text means. No error is reported: text that fits no layout
 * falls through to the defaults of Channels.
 */
#include "ColorHex.h"

#include "shared/utilities/OKLCH.h"

namespace quorva::ColorHex {

namespace {

struct Scanned {
    quint64 value = 0;
    qsizetype length = 0;
};

// The digit loop stops at the first character that is not hexadecimal, but the length still counts
// the whole trimmed text. "#12G456" gives length 6 and value 0x12, which channels then reads as
// red 0, green 0, blue 18.
Scanned scan(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && !text.at(begin).isLetterOrNumber())
        ++begin;
    while (end > begin && !text.at(end - 1).isLetterOrNumber())
        --end;
    const QStringView trimmed = QStringView(text).mid(begin, end - begin);

    QStringView digits = trimmed;
    if (digits.size() > 2 && digits.at(0) == u'0' && (digits.at(1) == u'x' || digits.at(1) == u'X'))
        digits = digits.mid(2);
    quint64 value = 0;
    for (const QChar c : digits) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            break;
        value = (value << 4) | static_cast<quint64>(digit);
    }
    return {value, trimmed.size()};
}

struct Channels {
    int red = 0, green = 0, blue = 0, alpha = 255;
};

Channels channels(const Scanned& scanned) {
    const quint64 v = scanned.value;
    switch (scanned.length) {
    case 3:
        // Multiplying by 17 doubles a hex digit: 0xA becomes 170, which is 0xAA, and 0xF becomes
        // 255.
        return {static_cast<int>(((v >> 8) & 15) * 17), static_cast<int>(((v >> 4) & 15) * 17),
                static_cast<int>((v & 15) * 17), 255};
    case 6:
        return {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
                static_cast<int>(v & 255), 255};
    case 8:
        return {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
                static_cast<int>(v & 255), static_cast<int>((v >> 24) & 255)};
    default:
        return {};
    }
}

} // namespace

QColor color(const QString& text) {
    const Channels c = channels(scan(text));
    return QColor::fromRgb(c.red, c.green, c.blue, c.alpha);
}

QColor contrastingTextColor(const QString& text) {
    const Scanned scanned = scan(text);
    if (scanned.length != 3 && scanned.length != 6)
        return Qt::white;
    const Channels c = channels(scanned);
    // The weights add up to 1, so luma runs from 0 to 1. #1E90FF gives about 0.48 and therefore
    // takes white text.
    const double luma = 0.299 * c.red / 255.0 + 0.587 * c.green / 255.0 + 0.114 * c.blue / 255.0;
    return luma > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

QColor brandOrangeMuted() {
    // Converted on the first call and kept for later ones.
    static const QColor muted = color(OKLCH(0.65, 0.12, 55).toHex());
    return muted;
}

} // namespace quorva::ColorHex
