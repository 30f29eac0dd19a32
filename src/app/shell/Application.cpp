#include "Application.h"

#include "AppContext.h"
#include "app/tray/TrayIconManager.h"
#include "app/intents/WidgetIntentHost.h"
#include "app/intents/WidgetIntentService.h"
#include "app/state/AppState.h"
#include "app/state/AppStateCommands.h"
#include "shared/tracking/StorageLocationManager.h"
#include "shared/utilities/Logger.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QWindow>

namespace quorva {

void setApplicationIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Quorva"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("quorva.dev"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorva"));
}

int runApplication(int argc, char** argv) {
    QApplication application(argc, argv);
    setApplicationIdentity();
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    StorageLocationManager& location = StorageLocationManager::shared();
    AppState state(location);
    AppStateCommands commands(state);
    AppContext context(state, commands);
    AppContext::install(&context);

    // Widget actions arriving on the socket act through this performer, inside this process.
    WidgetIntentHost::setShared(std::make_shared<WidgetIntentService::Host>());
    WidgetIntentHost host;
    if (!host.listen())
        qCWarning(AppLogger::app, "Shortcuts and widget actions will not reach this instance");

    QQmlApplicationEngine engine;
    // The Quorva module is compiled into the program; its qmldir lives in the resources.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &application,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.loadData("import Quorva\nMainWindow {}");

    TrayIconManager& tray = TrayIconManager::shared();
    tray.setMainWindowOpener([&engine] {
        for (QObject* root : engine.rootObjects()) {
            if (auto* window = qobject_cast<QWindow*>(root)) {
                window->show();
                window->raise();
                window->requestActivate();
            }
        }
    });
    tray.attach(&state);
    state.loadData();
    return application.exec();
}

} // namespace quorva
