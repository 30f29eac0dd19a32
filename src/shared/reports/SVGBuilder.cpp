/*
 * Assembles an SVG page as text. Each add call turns its arguments into one finished element, with
 * attribute values and content escaped, and appends it to m_elements; build() joins that list
 * inside the root element. SVG paints in document order, so an element added later covers earlier
 * ones. build() changes no state and may be called between adds.
 */
#include "shared/reports/SVGBuilder.h"

#include "shared/reports/XmlEscaping.h"

#include <charconv>
#include <cmath>

namespace quorva {

SVGBuilder::SVGBuilder(double width, double height) : m_width(width), m_height(height) {}

QString SVGBuilder::number(double value) {
    if (!std::isfinite(value))
        value = 0; // never produced by the report; keeps the document well-formed all the same
    // Fixed notation writes out every digit: the largest double has 309 before the point and the
    // smallest needs over 300 places after it. 400 characters hold both, so result.ec is not
    // checked.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(QLatin1Char('.')))
        text.append(QLatin1String(".0"));
    return text;
}

void SVGBuilder::appendAttributes(QString& element, std::initializer_list<Attribute> attributes) const {
    for (const Attribute& attribute : attributes) {
        element.append(QLatin1Char(' '));
        element.append(attribute.name);
        element.append(QLatin1String("=\""));
        element.append(XmlEscaping::escaped(attribute.value));
        element.append(QLatin1Char('"'));
    }
}

// The name is written as it is, without escaping, so it must be a valid element name.
void SVGBuilder::addEmpty(QLatin1StringView name, std::initializer_list<Attribute> attributes) {
    QString element;
    element.append(QLatin1Char('<'));
    element.append(name);
    appendAttributes(element, attributes);
    element.append(QLatin1String("/>"));
    m_elements.append(std::move(element));
}

void SVGBuilder::addText(double x, double y, double fontSize, int fontWeight, const QString& fill,
                         const QString& content) {
    QString element = QStringLiteral("<text");
    appendAttributes(element, {{QLatin1StringView("x"), number(x)},
                               {QLatin1StringView("y"), number(y)},
                               {QLatin1StringView("font-family"),
                                QStringLiteral("-apple-system, Helvetica, Arial, sans-serif")},
                               {QLatin1StringView("font-size"), number(fontSize)},
                               {QLatin1StringView("font-weight"), QString::number(fontWeight)},
                               {QLatin1StringView("fill"), fill}});
    element.append(QLatin1Char('>'));
    element.append(XmlEscaping::escaped(content));
    element.append(QLatin1String("</text>"));
    m_elements.append(std::move(element));
}

// The size loses its fraction here: 842.5 is written as 842. Each arg call fills every place its
// marker stands, so the viewBox gets the same two numbers.
QString SVGBuilder::build() const {
    QString document =
        QStringLiteral(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
            "width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">")
            .arg(static_cast<long long>(m_width))
            .arg(static_cast<long long>(m_height));
    // Room for the 7 characters of the closing line, and 3 for the line feed and indent before
    // each element, so the appends below need no reallocation.
    qsizetype size = document.size() + 8;
    for (const QString& element : m_elements)
        size += element.size() + 3;
    document.reserve(size);
    for (const QString& element : m_elements) {
        document.append(QLatin1String("\n  "));
        document.append(element);
    }
    document.append(QLatin1String("\n</svg>"));
    return document;
}

} // namespace quorva
