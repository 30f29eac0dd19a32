#pragma once

#include <QLabel>
#include <QWidget>

namespace quorva {

class AppState;

// Stands in for the main window until the Qt Quick views exist: the data folder and how many
// timers run, kept current from the application state.
class PlaceholderWindow : public QWidget {
    Q_OBJECT

public:
    PlaceholderWindow(AppState& state, const QString& dataFolder, QWidget* parent = nullptr);

private:
    void showRunningCount();

    AppState& m_state;
    QLabel m_running;
};

} // namespace quorva
