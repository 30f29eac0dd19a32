// The yardstick of the window benchmarks: a bare Qt Quick Controls window (Fusion, a label and a
// button) in a program of its own, started and drawn as the application's window is: on the scene
// graph back end the application would choose on this display, so that the two differ only in what
// the application itself does. With --ticking the label shows a duration that moves on every second,
// as one running timer's does.
//
//     bare_window [--ticking]
#include "app/shell/RendererChoice.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char** argv) {
    quorva::RendererChoice::prepareWindowSystem();
    QGuiApplication application(argc, argv);
    quorva::RendererChoice::apply();
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    const bool ticking = application.arguments().contains(QStringLiteral("--ticking"));
    QQmlApplicationEngine engine;
    engine.loadData(ticking
                        ? "import QtQuick\nimport QtQuick.Controls\n"
                          "ApplicationWindow { title: \"Bare\"; width: 760; height: 640; visible: true\n"
                          "  property int seconds: 0\n"
                          "  Timer { interval: 1000; repeat: true; running: true; onTriggered: ++seconds }\n"
                          "  Column { anchors.centerIn: parent; spacing: 8\n"
                          "    Label { text: Math.floor(seconds / 3600) + \":\" + (\"0\" + "
                          "Math.floor(seconds / 60) % 60).slice(-2)\n"
                          "                  + \":\" + (\"0\" + seconds % 60).slice(-2) }\n"
                          "    Button { text: \"Stop Timer\" } } }\n"
                        : "import QtQuick\nimport QtQuick.Controls\n"
                          "ApplicationWindow { title: \"Bare\"; width: 760; height: 820; visible: true\n"
                          "  Column { anchors.centerIn: parent; spacing: 8\n"
                          "    Label { text: \"Nothing to track\" }\n"
                          "    Button { text: \"Start Timer\" } } }\n");
    if (engine.rootObjects().isEmpty())
        return 1;
    return application.exec();
}
