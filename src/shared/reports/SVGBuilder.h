#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <initializer_list>

namespace quorva {

// Collects the elements of one SVG page, one text per element, in drawing order.
class SVGBuilder {
public:
    struct Attribute {
        QLatin1StringView name;
        QString value;
    };

    SVGBuilder(double width, double height);

    double width() const { return m_width; }
    double height() const { return m_height; }

    // An element without content: rect, line, circle, image. Values are escaped.
    void addEmpty(QLatin1StringView name, std::initializer_list<Attribute> attributes);
    // The report's one text style: x, y, font-family, font-size, font-weight, fill, then the content.
    void addText(double x, double y, double fontSize, int fontWeight, const QString& fill,
                 const QString& content);

    // The root element around the elements, one per line; no XML declaration, no final line feed.
    QString build() const;

    // The shortest text that reads back as the same double, always with a fractional part: 40 is
    // "40.0", 742/31 is "23.93548387096774".
    static QString number(double value);

private:
    void appendAttributes(QString& element, std::initializer_list<Attribute> attributes) const;

    double m_width;
    double m_height;
    QList<QString> m_elements;
};

} // namespace quorva
