#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QPixmap>
#include <array>
#include <functional>
#include <optional>

class AppContext;
class Messages;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

// `menu`: the only top-level window. Its three picture buttons choose the formulation type.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppContext& ctx, Messages& messages, QWidget* parent = nullptr);

    // "&Administración de Fórmulas": the formula register of the current type.
    void openRegister();
    // A help document beside the program; a warning when it cannot be shown.
    void openHelp(const QString& fileName);

    // Selecting formulation type n (start-up and the type buttons).
    void selectFormulationType(qint64 n);

    QIcon imgBaseHab(int i) const { return m_hab[static_cast<size_t>(i - 1)]; }
    QIcon imgBaseDes(int i) const { return m_des[static_cast<size_t>(i - 1)]; }
    // Small picture of type i, shown by the list screens for the current type.
    QPixmap imgTipoFormulacion(int i) const;
    bool isSelected(int i) const;
    bool wasActivated() const { return m_activated; }
    QMenu* formulasMenu() const { return m_formulas; }
    // "&Base de Datos...": which database the program opens. `restart` starts it again on the new one.
    void openDatabaseSettings();
    void setRestart(std::function<void()> restart) { m_restart = std::move(restart); }
    void setPasswordPrompt(std::function<std::optional<QString>(const QString&, bool)> ask) { m_ask = std::move(ask); }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenus();
    void layoutImages();

    AppContext& m_ctx;
    Messages& m_messages;
    std::array<QIcon, 3> m_hab;
    std::array<QIcon, 3> m_des;
    std::array<QToolButton*, 3> m_buttons{};
    QLabel* m_seleccion = nullptr;
    QLabel* m_logo = nullptr;
    QLineEdit* m_version = nullptr;
    QFrame* m_line = nullptr;
    QMenu* m_formulas = nullptr;
    bool m_activated = false;
    std::function<void()> m_restart;
    std::function<std::optional<QString>(const QString&, bool)> m_ask;
};
