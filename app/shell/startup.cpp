/*
 * Builds the program's start-up from the machine's folders and the command line.
 * systemStartOptions gathers the program, data and temporary folders, and Program::start sets up
 * the folders, checks the start-up password, loads the settings and the user name, then shows the
 * main window either at once or when Form1 reports finished. loadMainWindow always runs before
 * closeOpeningPicture, which reads the main window's connection to build the field catalogue and
 * then emits started().
 */
#include "startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "form1.h"
#include "password.h"
#include "theme.h"
#include "ui.h"

namespace shell {

StartOptions systemStartOptions(const QStringList& arguments) {
    StartOptions o;
    o.programFolder = QCoreApplication::applicationDirPath();
    o.baseDataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    o.tempFolder = QDir::tempPath();
    o.arguments = arguments;
    return o;
}

// Members are built in declaration order, so m_options already holds the moved-in options when
// m_context takes its arguments; the folders and the user name start empty and are filled by
// start().
Program::Program(ui::Ui& ui, StartOptions options)
    : m_ui(ui),
      m_options(std::move(options)),
      m_context{ui, m_settings, {}, m_options.arguments, QString()} {}

Program::~Program() = default;

bool Program::start() {
    // The folders go into the context first because the user name read below needs dataFolder.
    m_context.folders = frame::setUpFolders(m_options.programFolder, m_options.baseDataFolder,
                                            m_options.tempFolder);

    // The password comes before anything else is read or opened.
    const bool proteger = settings::readBool(QStringLiteral("proteger"), false);
    // stored stays std::nullopt when the key is absent, so an absent key is passed differently
    // from a key holding empty text.
    std::optional<QString> stored;
    if (settings::hasKey(QStringLiteral("zylkdniq7")))
        stored = settings::readText(QStringLiteral("zylkdniq7"), QString());
    // A false result ends start() before the settings are loaded or any window is made.
    if (!theme::checkStartupPassword(m_ui, proteger, stored)) return false;

    m_settings.load();
    const settings::LineResult user = settings::readNomeUsu(m_context.folders.dataFolder);
    // A failed read leaves the user name empty instead of stopping the start-up.
    m_context.userName = user.ok() ? user.line : QString();

    if (m_settings.usar_abertura) {
        m_form1 = std::make_unique<theme::Form1>(
            m_ui, theme::Cores::of(m_settings.cor_fundo, m_settings.cor_frente));
        connect(m_form1.get(), &theme::Form1::finished, this, [this] {
            loadMainWindow();
            closeOpeningPicture();
        });
        m_form1->start();
    } else {
        loadMainWindow();
        closeOpeningPicture();
    }
    return true;
}

void Program::loadMainWindow() {
    m_main = std::make_unique<FrmEntrada>(m_context);
    m_main->show();
    theme::Aplica_Cores_Principal(m_main.get(),
                                  theme::Cores::of(m_settings.cor_fundo, m_settings.cor_frente));
    m_main->Load();
}

void Program::closeOpeningPicture() {
    if (m_form1) m_form1->close();
    // The catalogue, once: later opens of other databases do not change it.
    db::Database* open = m_main->connection().isOpen() ? m_main->connection().database() : nullptr;
    try {
        m_catalog = frame::Catalogo_Campos(open, &m_main->freeFieldLabels());
    } catch (const db::Error& e) {
        m_catalog = frame::Catalogo_Campos(nullptr);
        m_ui.inform(QStringLiteral("Erro ao tentar abrir banco de dados ") + e.description());
    }
    // The main window reads the catalogue through this callback, which returns a copy of m_catalog
    // on each call.
    m_main->catalogue = [this] { return m_catalog; };
    emit started();
}

}  // namespace shell
