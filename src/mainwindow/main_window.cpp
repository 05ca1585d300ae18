/*
 * Builds the program's main window: three picture buttons for formulation types 1 to 3, a
 * selection picture, a logo, a read-only version field, and a status bar naming the open database.
 * Menus open the catalogue, register, database settings, help and about screens. Choosing a type
 * writes it through `AppContext::selectFormulationType`; the buttons' icons and "seleccionado"
 * property then show the type in force. Picture positions are worked out in twips from the frame
 * size on every resize and every activation. The restart and password callbacks start as defaults
 * that `setRestart` and `setPasswordPrompt` can replace before the settings dialog opens.
 */
#include "mainwindow/main_window.h"

#include "catalog/customer_edit_screen.h"
#include "catalog/customer_list_screen.h"
#include "catalog/ingredient_edit_screen.h"
#include "catalog/ingredient_list_screen.h"
#include "catalog/nutrient_edit_screen.h"
#include "catalog/nutrient_list_screen.h"
#include "common/messages.h"
#include "common/read_only_look.h"
#include "common/twips.h"
#include "data/app_context.h"
#include "data/db_error.h"
#include "register/formula_list_report.h"
#include "register/formula_register_screen.h"
#include "mainwindow/about_screen.h"
#include "mainwindow/database_settings.h"
#include "data/database.h"
#include "mainwindow/help_documents.h"
#include "mainwindow/screen_services.h"
#include "reports/list_report_preview.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QToolButton>

namespace {
// These are resource base names. Entry i serves type i+1 and gives both a `_hab` icon (selected)
// and a `_des` icon (not selected).
const char* const kPictures[3] = {"aves", "cerdos", "rumiantes"};
const QSize kButtonSize(112, 112);
} // namespace

MainWindow::MainWindow(AppContext& ctx, Messages& messages, QWidget* parent)
    : QMainWindow(parent), m_ctx(ctx), m_messages(messages)
{
    // This registers the compiled "kornalia" resource, so the ":/images/..." paths below resolve.
    Q_INIT_RESOURCE(kornalia);
    setObjectName(QStringLiteral("menu"));
    setWindowTitle(QStringLiteral("Kornalia - Formulación de raciones al mínimo costo"));
    setWindowIcon(QIcon(QStringLiteral(":/images/seleccion.svg")));
    resize(900, 640);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("fondo"));
    setCentralWidget(central);

    // The loop builds each button unselected. The `selectFormulationType` call at the end of the
    // constructor then lights the stored type.
    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromLatin1(kPictures[i]);
        m_hab[static_cast<size_t>(i)] = QIcon(QStringLiteral(":/images/%1_hab.svg").arg(name));
        m_des[static_cast<size_t>(i)] = QIcon(QStringLiteral(":/images/%1_des.svg").arg(name));
        auto* button = new QToolButton(central);
        button->setObjectName(QStringLiteral("btnTipoFormulacion%1").arg(i + 1));
        button->setAutoRaise(true);
        button->setIconSize(kButtonSize);
        // Each button is 8 px wider and taller than its icon, leaving 4 px on every side.
        button->resize(kButtonSize + QSize(8, 8));
        button->setIcon(m_des[static_cast<size_t>(i)]);
        // `isSelected` reads this property, and `selectFormulationType` keeps it in step with the
        // icon.
        button->setProperty("seleccionado", false);
        // Types are 1-based, so button i chooses type i+1. The type is captured by value, so each
        // lambda keeps its own.
        const qint64 type = i + 1;
        connect(button, &QToolButton::clicked, this, [this, type] { selectFormulationType(type); });
        m_buttons[static_cast<size_t>(i)] = button;
    }
    m_buttons[0]->setToolTip(QStringLiteral("Aves"));
    m_buttons[1]->setToolTip(QStringLiteral("Cerdos"));
    m_buttons[2]->setToolTip(QStringLiteral("Rumiantes"));

    m_seleccion = new QLabel(central);
    m_seleccion->setObjectName(QStringLiteral("imgSeleccion"));
    m_seleccion->setPixmap(QIcon(QStringLiteral(":/images/seleccion.svg")).pixmap(160, 160));
    m_seleccion->resize(160, 160);

    m_logo = new QLabel(central);
    m_logo->setObjectName(QStringLiteral("imgLogoTalvero"));
    m_logo->setPixmap(QIcon(QStringLiteral(":/images/logo_talvero.svg")).pixmap(180, 48));
    m_logo->resize(180, 48);

    m_line = new QFrame(central);
    m_line->setObjectName(QStringLiteral("Line1"));
    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Sunken);
    // This width is only provisional. `layoutImages` later stretches the line to the frame width
    // and moves it below the version field.
    m_line->setGeometry(0, 0, width(), 2);

    m_version = new QLineEdit(central);
    m_version->setObjectName(QStringLiteral("txtVersion"));
    ReadOnlyLook::apply(m_version);
    m_version->setFrame(false);
    m_version->setText(m_ctx.txtVersion);
    m_version->setGeometry(8, 8, 90, 22);

    // Which library is open: with a shared server and a file of one's own, it matters.
    auto* place = new QLabel(QStringLiteral("Base de datos: %1").arg(Database::displayName(m_ctx.conn().path())), this);
    place->setObjectName(QStringLiteral("lblBaseDatos"));
    place->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(place, 1);
    statusBar()->setSizeGripEnabled(false);

    // The default restart quits only if the new process started, so a failed launch leaves the
    // current program running.
    m_restart = [] {
        // Started without --database, so that the place just chosen is the one opened.
        if (QProcess::startDetached(QCoreApplication::applicationFilePath(), {})) QCoreApplication::quit();
    };
    // The default prompt parents the password window to this main window.
    m_ask = [this](const QString& shown, bool refused) { return askServerPassword(this, shown, refused); };

    // The menus must exist first, because `selectFormulationType` may consult `m_formulas`. At
    // start-up the window is not yet activated, so selecting the stored type only paints the
    // buttons and writes the same type back.
    buildMenus();
    selectFormulationType(m_ctx.gIdBase);
}

void MainWindow::openDatabaseSettings()
{
    // The dialog takes its own copies of the two callbacks. A later `setRestart` therefore does
    // not change a dialog that is already open.
    DatabaseSettingsScreen screen(m_ctx, m_messages, m_restart, m_ask, this);
    screen.exec();
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    QMenu* datos = bar->addMenu(QStringLiteral("&Datos del Sistema"));
    datos->setObjectName(QStringLiteral("datos"));
    QMenu* productos = datos->addMenu(QStringLiteral("&Ingredientes"));
    productos->setObjectName(QStringLiteral("productos"));
    QAction* nueIng = productos->addAction(QStringLiteral("Nuevo Ingrediente"));
    nueIng->setObjectName(QStringLiteral("mnuNueIng"));
    // `std::nullopt` opens the edit screen with no ingredient id.
    connect(nueIng, &QAction::triggered, this,
            [this] { IngredientEditScreen::edit(m_ctx, m_messages, std::nullopt, this); });
    QAction* conIng = productos->addAction(QStringLiteral("Consultas"));
    conIng->setObjectName(QStringLiteral("mnuConIng"));
    connect(conIng, &QAction::triggered, this, [this] {
        // `gIdBase` is read when the action fires, so the list shows the picture of whichever type
        // is current at that moment.
        IngredientListScreen::maintain(m_ctx, m_messages, this, imgTipoFormulacion(int(m_ctx.gIdBase)));
    });
    QMenu* propiedades = datos->addMenu(QStringLiteral("&Nutrientes"));
    propiedades->setObjectName(QStringLiteral("propiedades"));
    QAction* nueNut = propiedades->addAction(QStringLiteral("Nuevo Nutriente"));
    nueNut->setObjectName(QStringLiteral("mnuNUeNut"));
    connect(nueNut, &QAction::triggered, this,
            [this] { NutrientEditScreen::edit(m_ctx, m_messages, std::nullopt, this); });
    QAction* conNut = propiedades->addAction(QStringLiteral("Consultas"));
    conNut->setObjectName(QStringLiteral("mnuConNut"));
    connect(conNut, &QAction::triggered, this,
            [this] { NutrientListScreen::maintain(m_ctx, m_messages, this, imgTipoFormulacion(int(m_ctx.gIdBase))); });
    QAction* place = datos->addAction(QStringLiteral("&Base de Datos..."));
    place->setObjectName(QStringLiteral("mnuBaseDatos"));
    // The dialog runs modally. A chosen database only takes effect through the restart callback.
    connect(place, &QAction::triggered, this, &MainWindow::openDatabaseSettings);
    datos->addSeparator()->setObjectName(QStringLiteral("sep1_1"));
    QAction* salir2 = datos->addAction(QStringLiteral("Salir"));
    salir2->setObjectName(QStringLiteral("mnuSalir2"));
    // There are two exits, this entry and the "&Salir" action on the bar. Both simply close the
    // window.
    connect(salir2, &QAction::triggered, this, &QWidget::close);

    // Kept as a member so that `selectFormulationType` can make this menu the active one.
    m_formulas = bar->addMenu(QStringLiteral("&Fórmulas"));
    m_formulas->setObjectName(QStringLiteral("formulas"));
    QAction* adm = m_formulas->addAction(QStringLiteral("&Administración de Fórmulas"));
    adm->setObjectName(QStringLiteral("admformulas"));
    connect(adm, &QAction::triggered, this, &MainWindow::openRegister);
    m_formulas->addSeparator()->setObjectName(QStringLiteral("sep2_1"));
    QMenu* clientes = m_formulas->addMenu(QStringLiteral("Clientes"));
    clientes->menuAction()->setObjectName(QStringLiteral("mnuClientes"));
    clientes->setObjectName(QStringLiteral("mnuClientes"));
    QAction* nuevoCliente = clientes->addAction(QStringLiteral("Nuevo"));
    nuevoCliente->setObjectName(QStringLiteral("mnuNuevoCliente"));
    connect(nuevoCliente, &QAction::triggered, this, [this] { CustomerEditScreen::edit(m_ctx, m_messages, 0, this); });
    QAction* consultasCliente = clientes->addAction(QStringLiteral("Consultas"));
    consultasCliente->setObjectName(QStringLiteral("mnuClienteConsultas"));
    connect(consultasCliente, &QAction::triggered, this,
            [this] { CustomerListScreen::maintain(m_ctx, m_messages, this); });

    QMenu* ayuda = bar->addMenu(QStringLiteral("&Ayuda"));
    ayuda->setObjectName(QStringLiteral("ayuda"));
    QAction* guia = ayuda->addAction(QStringLiteral("Guía Rápida de Formulación"));
    guia->setObjectName(QStringLiteral("guiarapida"));
    connect(guia, &QAction::triggered, this, [this] { openHelp(HelpDocuments::guideFileName()); });
    QAction* talvero = ayuda->addAction(QStringLiteral("Acerca de Talvero Sistemas"));
    talvero->setObjectName(QStringLiteral("acercadetalvero"));
    connect(talvero, &QAction::triggered, this, [this] { openHelp(HelpDocuments::makerFileName()); });
    ayuda->addSeparator()->setObjectName(QStringLiteral("sepayuda"));
    QAction* version = ayuda->addAction(QStringLiteral("Información sobre la Versión"));
    version->setObjectName(QStringLiteral("version"));
    connect(version, &QAction::triggered, this, [this] {
        AboutScreen about(this);
        about.exec();
    });

    // This action sits directly on the menu bar, not inside a menu, so one click closes the
    // window.
    QAction* salir = bar->addAction(QStringLiteral("&Salir"));
    salir->setObjectName(QStringLiteral("salir"));
    connect(salir, &QAction::triggered, this, &QWidget::close);
}

void MainWindow::openRegister()
{
    // The picture is computed once and shared by the catalogue services and the register screen.
    const QPixmap picture = imgTipoFormulacion(int(m_ctx.gIdBase));
    FormulaRegisterScreen reg(
        m_ctx, m_messages, catalogueServices(m_ctx, m_messages, picture), picture,
        [](QWidget* parent, const std::vector<RegisterRow>& rows) {
            // The register passes its rows, which are built into a list report and previewed
            // modally over `parent`.
            ListReportPreview::exec(FormulaListReport::build(rows), parent);
        },
        this);
    reg.exec();
}

void MainWindow::openHelp(const QString& fileName)
{
    // The result is a shell-style code: 33 means opened, 31 means no program could open the file,
    // and 2 means the file is missing.
    const int code = HelpDocuments::open(fileName);
    // `failureText` is non-empty for every code of 32 or below, so a warning always has words.
    if (code <= 32) m_messages.warning(HelpDocuments::failureText(code));
}

QPixmap MainWindow::imgTipoFormulacion(int i) const
{
    // A type outside 1 to 3, such as 0 or 4, gives a null pixmap rather than indexing the icon
    // array.
    if (i < 1 || i > 3) return QPixmap();
    return m_hab[static_cast<size_t>(i - 1)].pixmap(32, 32);
}

bool MainWindow::isSelected(int i) const
{
    // The caller must pass i from 1 to 3, since it indexes the three buttons directly.
    return m_buttons[static_cast<size_t>(i - 1)]->property("seleccionado").toBool();
}

void MainWindow::selectFormulationType(qint64 n)
{
    bool written = true;
    try {
        // A `DbError` here leaves the type unchanged in `m_ctx`. The error screen shows, and the
        // buttons fall back to the stored type.
        m_ctx.selectFormulationType(n);
    } catch (const DbError& e) {
        m_messages.errorScreen(e.message(QStringLiteral("No es posible grabar el Registro")), e.code(), e.text());
        written = false;
    }
    // The pictures show the type in force: after a failed write, the one that was.
    const qint64 shown = written ? n : m_ctx.gIdBase;
    for (int i = 0; i < 3; ++i) {
        // If `shown` is outside 1 to 3, every button is drawn unselected.
        const bool on = (i + 1) == shown;
        m_buttons[static_cast<size_t>(i)]->setIcon(on ? m_hab[static_cast<size_t>(i)] : m_des[static_cast<size_t>(i)]);
        m_buttons[static_cast<size_t>(i)]->setProperty("seleccionado", on);
    }
    // A failed write or an invalid type leaves the menu bar alone.
    if (!written || n < 1 || n > 3) return;
    // This applies only after the window has been activated, and only if "&Fórmulas" has entries.
    // It then makes that menu the bar's active one.
    if (m_activated && !m_formulas->actions().isEmpty()) menuBar()->setActiveAction(m_formulas->menuAction());
}

void MainWindow::layoutImages()
{
    // The offsets below are in twips, 1440 to the inch. Positions are worked out in twips and
    // converted back to pixels for `move`.
    auto tw = [this](int pixels) { return Twips::fromPixels(pixels, this); };
    auto px = [this](double twips) { return Twips::toPixels(twips, this); };
    // `frameGeometry` includes the title bar and borders, so the layout is measured against the
    // outer window, not the central widget.
    const double W = tw(frameGeometry().width());
    const double H = tw(frameGeometry().height());
    const double logoW = tw(m_logo->width()), logoH = tw(m_logo->height());
    // The logo's corner sits 900 twips from the frame's right edge and 1500 from its bottom.
    m_logo->move(px(W - logoW - 900), px(H - logoH - 1500));

    // The centre point is raised 500 twips above the frame's middle. For example, H = 9600 gives
    // cy = 4300 and W = 13500 gives cx = 6750.
    const double cy = qRound((H - 1000) / 2);
    const double cx = qRound(W / 2);
    const double selW = tw(m_seleccion->width()), selH = tw(m_seleccion->height());
    // The selection picture is centred on (cx, cy).
    m_seleccion->move(px(cx - selW / 2), px(cy - selH / 2));

    const double b1W = tw(m_buttons[0]->width()), b1H = tw(m_buttons[0]->height());
    // Button 1 sits with its right edge against the selection picture's left edge, raised 700
    // twips above its centre.
    m_buttons[0]->move(px(cx - (selW / 2 + b1W)), px(cy - b1H / 2 - 700));
    const double b2H = tw(m_buttons[1]->height());
    // Button 2 sits with its left edge against the selection picture's right edge, raised 1200
    // twips.
    m_buttons[1]->move(px(cx + selW / 2), px(cy - b2H / 2 - 1200));
    // Button 3 sits just below the selection picture, 500 twips right of the picture's left edge.
    m_buttons[2]->move(px(cx - selW / 2 + 500), px(cy + selH / 2));

    // The line first takes the full frame width, then moves 6 px below the version field.
    m_line->setGeometry(0, m_line->y(), px(W), m_line->height());
    m_line->move(0, m_version->geometry().bottom() + 6);
}

bool MainWindow::event(QEvent* event)
{
    // Every activation lays the pictures out again, since the frame size is only final once the
    // window is shown. The flag then enables menu focus after a type choice.
    if (event->type() == QEvent::WindowActivate) {
        layoutImages();
        m_activated = true;
    }
    return QMainWindow::event(event);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    // The base class runs first, so `frameGeometry` already holds the new size when the layout
    // reads it.
    QMainWindow::resizeEvent(event);
    layoutImages();
}
