import QtQuick
import Quorva

// One icon of the icon table by its symbol name, optionally tinted:
//   SymbolIcon { symbol: "gear"; tint: Theme.secondaryText; size: 16 }   (the text colour by default)
Image {
    id: icon
    property string symbol
    property color tint: Theme.primaryText
    property int size: Theme.iconSize

    source: symbol.length === 0 ? "" : (tint.a > 0 ? Icons.tinted(symbol, tint) : Icons.source(symbol))
    sourceSize: Qt.size(size, size)
    width: size
    height: size
    fillMode: Image.PreserveAspectFit
    smooth: true
}
