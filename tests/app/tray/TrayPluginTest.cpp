#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPluginLoader>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include "QuickTestSupport.h"
#include "TrayBridge.h"
#include "app/components/ColorScheme.h"

namespace {

// Stands in for the application: counts what the plug-in asks of it.
class FakeDelegate : public QObject, public QuorvaTrayDelegate {
    Q_OBJECT
    Q_INTERFACES(QuorvaTrayDelegate)

public:
    QList<QRectF> toggles;
    int starts = 0;
    int stops = 0;
    int opens = 0;
    void trayToggleMiniWindow(const QRectF& frame) override { toggles.append(frame); }
    void trayStartTimer() override { ++starts; }
    void trayStopAllTimers() override { ++stops; }
    void trayOpenMainWindow() override { ++opens; }
};

// The real plug-in, driven as a desktop would: activations of its icon and its menu's actions.
class TrayPlugin : public testing::Test {
protected:
    QObject* instance = nullptr;
    QuorvaTrayPlugin* plugin = nullptr;

    void SetUp() override {
        QPluginLoader loader(QStringLiteral(QUORVA_TRAY_PLUGIN));
        instance = loader.instance();
        ASSERT_NE(instance, nullptr) << loader.errorString().toStdString();
        plugin = qobject_cast<QuorvaTrayPlugin*>(instance);
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override {
        if (plugin) {
            plugin->uninstall();
            plugin->setRunning(false);
            plugin->setCanStart(true);
        }
    }

    QSystemTrayIcon* icon() const {
        return instance->findChild<QSystemTrayIcon*>(QStringLiteral("quorvaTrayButton"));
    }
    static QMenu* menu() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("quorvaTrayMenu"))
                return qobject_cast<QMenu*>(widget);
        return nullptr;
    }
    static QAction* action(const char* name) { return menu() ? menu()->findChild<QAction*>(name) : nullptr; }
    void activate(QSystemTrayIcon::ActivationReason reason) const { emit icon()->activated(reason); }
    QImage iconImage(int size = 16) const {
        return icon()->icon().pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    }
    static QImage onPanel(const QImage& image, const QColor& panel) {
        QImage shown(image.size(), QImage::Format_RGB32);
        shown.fill(panel);
        QPainter painter(&shown);
        painter.drawImage(0, 0, image);
        return shown;
    }
    // The share of the icon's square drawn in a colour that stands out from the panel (WCAG ratio 3).
    static double contrastingShare(const QImage& shown, const QColor& panel) {
        int count = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (quorva::ColorScheme::contrastRatio(shown.pixelColor(x, y), panel) >= 3.0)
                    ++count;
        return double(count) / (shown.width() * shown.height());
    }
    static double saturatedShare(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                if (colour.alpha() > 200 && colour.hsvSaturationF() > 0.5)
                    ++count;
            }
        return double(count) / (image.width() * image.height());
    }
};

TEST_F(TrayPlugin, InstallingTwiceKeepsOneIconAndTakesTheNewDelegate) {
    FakeDelegate first;
    FakeDelegate second;
    plugin->install(&first);
    QSystemTrayIcon* shown = icon();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->toolTip(), QStringLiteral("Quorva"));
    plugin->install(&second);
    EXPECT_EQ(instance->findChildren<QSystemTrayIcon*>().size(), 1);
    EXPECT_EQ(icon(), shown);

    activate(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(first.toggles.isEmpty());
    ASSERT_EQ(second.toggles.size(), 1);
    // The offscreen platform has no tray host, so the icon has no place: the empty rectangle.
    EXPECT_EQ(second.toggles.first(), QRectF());
}

TEST_F(TrayPlugin, TheIconFollowsTheRunningFlagAlsoWhenSetBeforeInstalling) {
    FakeDelegate delegate;
    plugin->setRunning(true);
    plugin->install(&delegate);
    const QImage running = iconImage();
    plugin->setRunning(false);
    const QImage idle = iconImage();
    EXPECT_NE(running, idle);

    // Uninstalling keeps the flag; the next icon is drawn from it.
    plugin->setRunning(true);
    plugin->uninstall();
    EXPECT_EQ(icon(), nullptr);
    plugin->uninstall(); // nothing left to remove
    plugin->install(&delegate);
    ASSERT_NE(icon(), nullptr);
    EXPECT_EQ(iconImage(), running);
}

// Panels are light or dark and an X11 tray draws the icon as it is: each state must stand out on
// both, and idle must not pass for running at a glance.
TEST_F(TrayPlugin, BothIconsReadOnLightAndDarkPanelsAndDifferClearly) {
    FakeDelegate delegate;
    plugin->install(&delegate);
    const QImage idle = iconImage(22);
    plugin->setRunning(true);
    const QImage running = iconImage(22);

    for (const char* panel : {"#f6f5f4", "#dcdcdc", "#303030", "#000000"}) {
        for (const auto& [name, image] : {std::pair{"idle", idle}, std::pair{"running", running}}) {
            const QImage shown = onPanel(image, QColor(panel));
            EXPECT_GE(contrastingShare(shown, QColor(panel)), 0.15) << name << " on " << panel;
        }
    }
    // Running is a coloured disc, idle a neutral ring: compare how much of each is saturated colour.
    EXPECT_GT(saturatedShare(running), 0.3);
    EXPECT_LT(saturatedShare(idle), 0.02);
}

TEST_F(TrayPlugin, TheMenuOffersItsCommandsAndStopAllOnlyWhileTimersRun) {
    FakeDelegate delegate;
    plugin->install(&delegate);
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(icon()->contextMenu(), menu());
    QStringList texts;
    for (QAction* entry : menu()->actions())
        texts.append(entry->isSeparator() ? QStringLiteral("—") : entry->text());
    EXPECT_EQ(texts, (QStringList{"Start Timer", "Stop All Timers", "—", "Open Quorva"}));

    EXPECT_TRUE(action("trayStartTimer")->isEnabled());
    EXPECT_FALSE(action("trayStopAllTimers")->isEnabled());
    EXPECT_TRUE(action("trayOpenMainWindow")->isEnabled());
    plugin->setRunning(true);
    EXPECT_TRUE(action("trayStopAllTimers")->isEnabled());

    action("trayStartTimer")->trigger();
    action("trayStopAllTimers")->trigger();
    action("trayOpenMainWindow")->trigger();
    // Until the application can start a timer (no data folder yet), Start Timer is disabled.
    plugin->setCanStart(false);
    EXPECT_FALSE(action("trayStartTimer")->isEnabled());
    EXPECT_TRUE(action("trayOpenMainWindow")->isEnabled());
    plugin->setCanStart(true);
    EXPECT_TRUE(action("trayStartTimer")->isEnabled());
    // The context menu opens by itself; it never toggles the mini window.
    activate(QSystemTrayIcon::Context);
    EXPECT_EQ(delegate.starts, 1);
    EXPECT_EQ(delegate.stops, 1);
    EXPECT_EQ(delegate.opens, 1);
    EXPECT_TRUE(delegate.toggles.isEmpty());
}

// The application's delegate may go before the icon does (the application shutting down): clicks
// then reach nobody, neither the delegate that went nor the next one installed, and the icon and its
// menu go on working for that next one.
TEST_F(TrayPlugin, NothingHappensOnceTheDelegateIsGone) {
    auto gone = std::make_unique<FakeDelegate>();
    plugin->install(gone.get());
    plugin->setRunning(true);
    gone.reset();
    activate(QSystemTrayIcon::Trigger);
    action("trayStartTimer")->trigger();
    action("trayStopAllTimers")->trigger();
    action("trayOpenMainWindow")->trigger();

    FakeDelegate next;
    plugin->install(&next);
    EXPECT_EQ(next.starts, 0);
    EXPECT_EQ(next.stops, 0);
    EXPECT_EQ(next.opens, 0);
    EXPECT_TRUE(next.toggles.isEmpty()) << "a click made while no delegate was there reached the next one";
    ASSERT_TRUE(icon());
    EXPECT_TRUE(icon()->isVisible());
    activate(QSystemTrayIcon::Trigger);
    action("trayStartTimer")->trigger();
    action("trayStopAllTimers")->trigger();
    action("trayOpenMainWindow")->trigger();
    EXPECT_EQ(next.toggles.size(), 1);
    EXPECT_EQ(next.starts, 1);
    EXPECT_EQ(next.stops, 1);
    EXPECT_EQ(next.opens, 1);
}

// Both icons at the sizes panels use, on light and dark panels, for a person to look at.
using ScreenshotsTray = TrayPlugin;

TEST_F(ScreenshotsTray, IconsOnLightAndDarkPanels) {
    FakeDelegate delegate;
    plugin->install(&delegate);
    QImage sheet(4 * 2 * 40, 2 * 40, QImage::Format_RGB32);
    QPainter painter(&sheet);
    const QColor panels[] = {QColor("#f6f5f4"), QColor("#dcdcdc"), QColor("#303030"), QColor("#000000")};
    for (int column = 0; column < 4; ++column) {
        painter.fillRect(column * 80, 0, 80, 80, panels[column]);
        for (int row = 0; row < 2; ++row) {
            plugin->setRunning(row == 1);
            painter.drawImage(QRect(column * 80 + 4, row * 40 + 9, 22, 22), iconImage(22));
            painter.drawImage(QRect(column * 80 + 40, row * 40 + 4, 32, 32), iconImage(32));
        }
    }
    painter.end();
    if (const QString path = quorva::test::screenshotPath(QStringLiteral("tray-icons.png"));
        !path.isEmpty()) {
        EXPECT_TRUE(sheet.save(path));
    }
}

} // namespace

#include "TrayPluginTest.moc"
