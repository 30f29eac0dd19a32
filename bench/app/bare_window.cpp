// The baseline of the start-up benchmark: a bare Qt Quick Controls window (Fusion, a label and a
// button) in a program of its own, started and drawn as the application's window is.
//
//     bare_window
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                    "ApplicationWindow { title: \"Bare\"; width: 760; height: 820; visible: true\n"
                    "  Column { anchors.centerIn: parent; spacing: 8\n"
                    "    Label { text: \"Nothing to track\" }\n"
                    "    Button { text: \"Start Timer\" } } }\n");
    if (engine.rootObjects().isEmpty())
        return 1;
    return application.exec();
}
