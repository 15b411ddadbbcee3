/*
 * Sets up the program's folders, picks the database to open at start, splits paths into folder and
 * base name, builds the field catalogue and writes files meant for people to read. Escolhe_Banco,
 * Pasta_Imagens and the OutputFile methods take a data folder ending in "/", as setUpFolders
 * returns it. Catalogo_Campos pads the free-field labels through Texto_Largura. OutputFile holds
 * one QFile: Abre_Arquivo_Saida opens it, writeLine appends Windows-1252 lines, and
 * Fecha_Arquivo_Saida closes it and can hand it to the desktop.
 */
#include "middle/frame/frame.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include "db/address.h"
#include "db/recordset.h"
#include "ground/codec/windows1252.h"
#include "ground/settings/settings.h"
#include "middle/ui/ui.h"

namespace frame {

namespace {
// Appends "/" only when it is missing, so "a" and "a/" both give "a/" and names can be joined by
// plain concatenation; an empty folder becomes "/".
QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}
}  // namespace

Folders setUpFolders(const QString& programFolder, const QString& baseDataFolder,
                     const QString& tempFolder) {
    Folders f;
    f.programFolder = withSlash(programFolder);
    f.tempFolder = withSlash(tempFolder);
    // An empty base falls back to the root, giving "/Zarn/Telmora/".
    const QString base = withSlash(baseDataFolder.isEmpty() ? QStringLiteral("/") : baseDataFolder);
    // mkpath creates every missing level, its result is not checked, and it runs even in pen-drive
    // mode.
    QDir().mkpath(base + QStringLiteral("Zarn/") + kProductName);
    f.dataFolder = base + QStringLiteral("Zarn/") + kProductName + QLatin1Char('/');
    // Pen-drive mode: the data travel with the program (the folders above exist all the same).
    if (QFileInfo::exists(f.programFolder + QStringLiteral("use_current_folder.txt"))) {
        // programFolder already ends in "/", so dataFolder keeps the trailing-slash rule.
        f.dataFolder = f.programFolder;
        f.penDrive = true;
    }
    return f;
}

QString Pasta_De(const QString& path) {
    // "/a/b.dbk" cuts at 2 and gives "/a"; "/b.dbk" cuts at 0 and gives "/"; a path with no slash
    // is returned whole rather than as an empty folder.
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (cut == 0) return QStringLiteral("/");
    if (cut < 0) return path;
    return path.left(cut);
}

QString Nome_Base(const QString& path) {
    // With no slash lastIndexOf gives -1, so mid(0) keeps the whole path; the first dot ends the
    // name, so ".hidden" gives an empty base.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString Escolhe_Banco(const QStringList& arguments, const QString& dataFolder) {
    // value(0) gives an empty string when there are no arguments, which lets the default path
    // through.
    const QString candidate = arguments.value(0).trimmed();
    QString defaultPath;
    const settings::LineResult line = settings::readDbTxt(dataFolder);
    if (line.ok()) {
        defaultPath = line.line;
    } else if (line.status == settings::LineStatus::Missing) {
        defaultPath = settings::defaultDatabasePath(dataFolder);
        // When writing the new Db.txt fails, the argument is returned, possibly empty.
        if (!settings::writeDbTxt(dataFolder, defaultPath)) return candidate;
    } else {
        return candidate;  // an empty or unreadable "Db.txt" gives no default
    }
    // A given argument wins over Db.txt, but Db.txt is still read first and created when missing.
    return candidate.isEmpty() ? defaultPath : candidate;
}

QString Pasta_Imagens(const QString& databasePath, const QString& dataFolder) {
    QString images;
    if (db::isServerAddress(databasePath)) {
        const QUrl url(databasePath.trimmed());
        // url.port(5432) supplies 5432 when the address has no port, and mid(1) drops the path's
        // leading "/", so host "srv", port 5433 and path "/agenda" give "srv_5433_agenda".
        QString name = url.host() + QLatin1Char('_') + QString::number(url.port(5432)) +
                       QLatin1Char('_') + url.path().mid(1);
        static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
        // Every character outside letters, digits, "_", "." and "-" becomes "_", so a "/" in the
        // name cannot add a folder level.
        name.replace(unsafe, QStringLiteral("_"));
        const QString base =
            !dataFolder.isEmpty()
                ? dataFolder
                : QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                      QStringLiteral("/Zarn/") + kProductName;
        images = withSlash(base) + QStringLiteral("imagens/") + name;
    } else {
        // "/dados/agenda.dbk" gives "/dados/imagens/agenda".
        images = withSlash(Pasta_De(databasePath)) + QStringLiteral("imagens/") +
                 Nome_Base(databasePath);
    }
    QDir().mkpath(images);  // errors (no permission, a file in the way) are ignored
    return images + QLatin1Char('/');
}

QString Texto_Largura(const db::Field& field, const QVariant& value) {
    int width = 0;
    switch (field.type) {
        case db::Integer:
            width = 5;
            break;
        case db::Long:
        case db::Date:
            width = 10;
            break;
        case db::Text:
            width = field.size;
            break;
        // Other types get width 0, so their text is never padded.
        default:
            width = 0;
    }
    QString text;
    // Null or invalid values give empty text, which is then padded to the full width; dates show
    // as day/month/year.
    if (!value.isNull() && value.isValid())
        text = value.typeId() == QMetaType::QDateTime
                   ? value.toDateTime().toString(QStringLiteral("dd/MM/yyyy"))
                   : value.toString();
    // Width is a minimum, not a limit: longer text comes back whole, and Integer 42 gives "42"
    // followed by three spaces.
    return text.size() < width ? text.leftJustified(width, QLatin1Char(' ')) : text;
}

QList<CatalogEntry> Catalogo_Campos(db::Database* database, QStringList* freeFieldLabels) {
    static const char* const fixed[][2] = {{"numero", "n.cadast."},
                                           {"nome", "nome"},
                                           {"observacao", "observação"},
                                           {"sexo", "sexo"},
                                           {"logradouro", "logr."},
                                           {"rua", "rua"},
                                           {"numero_casa", "núm.casa"},
                                           {"complemento", "compl."},
                                           {"cidade", "cidade"},
                                           {"estado", "estado"},
                                           {"pais", "pais"},
                                           {"cep", "cep"},
                                           {"bairro", "bairro"},
                                           {"ddd", "ddd"},
                                           {"telefone1", "telefone1"},
                                           {"telefone2", "telefone2"},
                                           {"fax", "fax"},
                                           {"celular", "celular"},
                                           {"email", "e-mail"},
                                           {"dominio", "dominio do e-mail"},
                                           {"dtnascimento", "dt.nascim."},
                                           {"dtcadastro", "dt.cadast."},
                                           {"sel", "marcado"},
                                           {"matricula", "matrícula"},
                                           {"dtadesao", "dt.adesão"}};
    QList<CatalogEntry> out;
    for (const auto& e : fixed)
        out << CatalogEntry{QString::fromUtf8(e[0]), QString::fromUtf8(e[1])};
    // The twelve free fields take indices 25 to 36, after the 25 fixed entries, with empty labels
    // until PARAMETROS supplies them; the five entries after them bring the total to 42.
    for (int i = 1; i <= 12; ++i) out << CatalogEntry{QStringLiteral("campo%1").arg(i), QString()};
    out << CatalogEntry{QStringLiteral("GRUPOS"), QStringLiteral("GRUPOS")}
        << CatalogEntry{QStringLiteral("FOTO1"), QStringLiteral("FOTO 1")}
        << CatalogEntry{QStringLiteral("FOTO2"), QStringLiteral("FOTO 2")}
        << CatalogEntry{QStringLiteral("FOTO3"), QStringLiteral("FOTO 3")}
        << CatalogEntry{QStringLiteral("OCORR"), QStringLiteral("Ocorrências")};
    if (database && database->isOpen()) {
        auto rs =
            database->openRecordset(QStringLiteral("parametros"), db::RecordsetType::Snapshot);
        // Only the first row of parametros is read; with no row the free labels stay empty and
        // freeFieldLabels is left untouched.
        if (!rs->eof()) {
            QStringList labels;
            for (int i = 1; i <= 12; ++i) {
                const int index = rs->fieldIndex(QStringLiteral("campo%1").arg(i));
                const QString text = Texto_Largura(rs->field(index), rs->value(index));
                // 24 + i maps campo1 to index 25, so this offset depends on the fixed table
                // keeping exactly 25 rows.
                out[24 + i].label = text;
                labels << text;
            }
            if (freeFieldLabels) *freeFieldLabels = labels;
        }
    }
    return out;
}

QByteArray toWindows1252(const QString& text) {
    return codec::encodeWindows1252(text);
}

bool OutputFile::Abre_Arquivo_Saida(QString& name, const QString& dataFolder) {
    // name is in-out: a caller that passed no name gets the default path back.
    if (name.isEmpty()) name = dataFolder + QStringLiteral("temp.txt");
    // Closing first lets one OutputFile be reopened on another file.
    if (file_.isOpen()) file_.close();
    file_.setFileName(name);
    return file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void OutputFile::writeLine(const QString& line) {
    file_.write(toWindows1252(line));
    // Each line ends in CR LF on every platform; the write results are not checked.
    file_.write("\r\n", 2);
}

void OutputFile::Fecha_Arquivo_Saida(QString& name, const QString& dataFolder, bool open,
                                     ui::Ui& ui) {
    if (name.isEmpty()) name = dataFolder + QStringLiteral("temp.txt");
    file_.close();
    // The desktop is asked only after close(), so the buffered contents are on disk before another
    // program reads the file.
    if (open) ui.openUrl(QUrl::fromLocalFile(name));
}

}  // namespace frame
