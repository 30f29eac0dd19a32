#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace quorva {

class UpdateCheckService;
class WindowPinManager;
class MiniWindowManager;

// What the main window's toolbar shows, in order: the update pill (when there is something to say),
// the mini-window button, the pin button and the settings button. The pill's state is derived from
// the update check; the items change only when that derived state changes, and a pill that comes
// back later is inserted directly before the pin button.
class MainToolbar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through App.toolbar")
    Q_PROPERTY(QStringList items READ items NOTIFY itemsChanged)
    Q_PROPERTY(PillState pillState READ pillState NOTIFY itemsChanged)
    Q_PROPERTY(QString pillVersion READ pillVersion NOTIFY itemsChanged)
    Q_PROPERTY(QString pipSymbol READ pipSymbol NOTIFY pipSymbolChanged)
    Q_PROPERTY(QString pinSymbol READ pinSymbol NOTIFY pinSymbolChanged)

public:
    static const QString pipIdentifier;        // "pipButton"
    static const QString pinIdentifier;        // "pinButton"
    static const QString settingsIdentifier;   // "settingsButton"
    static const QString updatePillIdentifier; // "updatePill"

    enum class PillState { Hidden, EnablePrompt, UpdateAvailable };
    Q_ENUM(PillState)

    MainToolbar(UpdateCheckService& updateCheck, WindowPinManager& pin, MiniWindowManager& miniWindow,
                QObject* parent = nullptr);

    QStringList items() const { return m_items; }
    PillState pillState() const { return m_pillState; }
    QString pillVersion() const { return m_pillVersion; }
    QString pipSymbol() const;
    QString pinSymbol() const;

    // Brings the pill in line with the update check; does nothing when its state is unchanged.
    void reconcileUpdatePill();

signals:
    void itemsChanged();
    void pipSymbolChanged();
    void pinSymbolChanged();

private:
    struct Pill {
        PillState state = PillState::Hidden;
        QString version;
        bool operator==(const Pill&) const = default;
    };
    Pill desiredPill() const;

    UpdateCheckService& m_updateCheck;
    WindowPinManager& m_pin;
    MiniWindowManager& m_miniWindow;
    QStringList m_items;
    PillState m_pillState = PillState::Hidden;
    QString m_pillVersion;
};

} // namespace quorva
