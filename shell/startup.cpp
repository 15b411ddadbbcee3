#include "shell/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "db/journal.h"
#include "middle/theme/accessible_names.h"
#include "middle/theme/theme.h"
#include "middle/ui/ui.h"
#include "startup/form1.h"
#include "startup/password.h"

namespace shell {

StartOptions systemStartOptions(const QStringList& arguments) {
    StartOptions o;
    o.programFolder = QCoreApplication::applicationDirPath();
    o.baseDataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    o.tempFolder = QDir::tempPath();
    o.arguments = arguments;
    return o;
}

Program::Program(ui::Ui& ui, StartOptions options)
    : ui_(ui),
      options_(std::move(options)),
      context_{ui, settings_, {}, options_.arguments, QString()} {
    theme::installAccessibleNames();  // choosers named by their labels for screen readers
}

Program::~Program() = default;

bool Program::start() {
    context_.folders =
        frame::setUpFolders(options_.programFolder, options_.baseDataFolder, options_.tempFolder);

    // The password comes before anything else is read or opened.
    const bool proteger = settings::readBool(QStringLiteral("proteger"), false);
    std::optional<QString> stored;
    if (settings::hasKey(QStringLiteral("zylkdniq7")))
        stored = settings::readText(QStringLiteral("zylkdniq7"), QString());
    if (!theme::checkStartupPassword(ui_, proteger, stored)) return false;

    settings_.load();
    const settings::LineResult user = settings::readNomeUsu(context_.folders.dataFolder);
    context_.userName = user.ok() ? user.line : QString();
    // The history writes who changed what by this name (the computer's login without one).
    db::Operation::setUser(context_.userName);

    if (settings_.usar_abertura) {
        form1_ = std::make_unique<theme::Form1>(
            ui_, theme::Cores::of(settings_.cor_fundo, settings_.cor_frente));
        connect(form1_.get(), &theme::Form1::finished, this, [this] {
            loadMainWindow();
            closeOpeningPicture();
        });
        form1_->start();
    } else {
        loadMainWindow();
        closeOpeningPicture();
    }
    return true;
}

void Program::loadMainWindow() {
    main_ = std::make_unique<frmEntrada>(context_, *this);
    main_->show();
    theme::Aplica_Cores_Principal(main_->themeParts(),
                                  theme::Cores::of(settings_.cor_fundo, settings_.cor_frente));
    main_->Load();
}

void Program::closeOpeningPicture() {
    if (form1_) form1_->close();
    // The catalogue, once: later opens of other databases do not change it.
    db::Database* open = main_->connection().isOpen() ? main_->connection().database() : nullptr;
    try {
        // The catalogue's labels are padded to the field's width; the labels held in memory (those
        // a new database gets) stay as the database gave them.
        catalog_ = frame::Catalogo_Campos(open);
    } catch (const db::Error& e) {
        catalog_ = frame::Catalogo_Campos(nullptr);
        ui_.inform(QStringLiteral("Erro ao tentar abrir banco de dados ") + e.description());
    }
    emit started();
}

}  // namespace shell
