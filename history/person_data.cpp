// What the registry holds about one person, and its erasure.
#include "history/person_data.h"

#include <QFileInfo>
#include <QSaveFile>

#include "db/engine.h"
#include "db/journal.h"
#include "db/statement.h"
#include "history/history_engine.h"
#include "history/kept_photos.h"
#include "middle/frame/photo_files.h"

namespace history {

namespace {

// Day first with seconds: the format for date-times that carry a time of day, for the journal's
// time column and for the date the document is dated with.
const QString kWhen = QStringLiteral("dd/MM/yyyy HH:mm:ss");

// Turns a column value into the text a section shows. A null becomes empty, which the record
// section then skips. A date-time at exactly midnight shows as a bare date, and any other
// date-time shows with its time. A date shows as a date, and anything else goes through QVariant's
// own text conversion. Example: a birth date stored as a date-time at 00:00 shows only day, month
// and year.
QString shown(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime t = v.toDateTime();
        return t.time() == QTime(0, 0) ? t.toString(QStringLiteral("dd/MM/yyyy"))
                                       : t.toString(kWhen);
    }
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString();
}

// Every row of a statement about the person, its date columns shown as dates.
DataSection rowsOf(db::Database& db, const QString& title, const QString& sql, qint64 numero,
                   const QStringList& headers, const QList<int>& dates = {}) {
    DataSection s;
    s.title = title;
    s.headers = headers;
    // Every query passed here names the person as ?1, the only parameter bound.
    db::Statement q(db, sql);
    q.bind(1, numero);
    while (q.next()) {
        QStringList row;
        // A column listed in `dates` is read through q.date(i) rather than q.value(i), unless it
        // is null: a null one goes through value() and shows empty. Example: with dates {1}, an
        // occurrence row's column 1 comes out as day, month and year.
        for (int i = 0; i < q.columnCount(); ++i)
            row << (dates.contains(i) && !q.isNull(i) ? shown(q.date(i)) : shown(q.value(i)));
        s.rows << row;
    }
    return s;
}

}  // namespace

// Builds the sections in a fixed order: record, groups, occurrences, movements, photos, journal
// and a mail note. Every section except movements is added even when empty, with a note instead of
// rows, so the document always names them.
PersonData collectPersonData(db::Database& db, qint64 numero, const QString& imagesFolder) {
    PersonData d;
    d.numero = numero;

    DataSection record;
    record.title = QStringLiteral("Cadastro");
    record.headers = {QStringLiteral("Campo"), QStringLiteral("Valor")};
    {
        // The number goes into the SQL text through arg() rather than a binding; being a qint64 it
        // yields only digits and a sign. The braces end the recordset's life before the next query
        // runs.
        auto rs =
            db.openRecordset(QStringLiteral("select * from CLIENTES where numero=%1").arg(numero),
                             db::RecordsetType::Snapshot);
        if (!rs->eof()) {
            for (int i = 0; i < rs->fieldCount(); ++i) {
                const QString value = shown(rs->value(i));
                const QString name = rs->field(i).name;
                // The column is matched case-insensitively; its shown value becomes the person's
                // name in the document's title, and stays empty when the column is null.
                if (name.compare(QLatin1String("nome"), Qt::CaseInsensitive) == 0) d.nome = value;
                // Fields with empty values, nulls included, are left out, so the record lists only
                // what holds something.
                if (!value.isEmpty()) record.rows << QStringList{name, value};
            }
        }
    }
    // No rows means no such person, or a record whose every field is empty.
    if (record.rows.isEmpty()) record.note = QStringLiteral("Esta pessoa não está no cadastro.");
    d.sections << record;

    // A left join, so a link to a group missing from the groups table is still listed, with an
    // empty name.
    DataSection groups = rowsOf(
        db, QStringLiteral("Grupos"),
        QStringLiteral("select CLIENTES_GRUPOS.numero_grupo, GRUPOS.nome from CLIENTES_GRUPOS "
                       "left join GRUPOS on GRUPOS.numero = CLIENTES_GRUPOS.numero_grupo where "
                       "CLIENTES_GRUPOS.numero_cliente=?1 order by CLIENTES_GRUPOS.numero_grupo"),
        numero, {QStringLiteral("Número"), QStringLiteral("Grupo")});
    if (groups.rows.isEmpty()) groups.note = QStringLiteral("Nenhum grupo.");
    d.sections << groups;

    // The type's description comes through a left join and is empty for an unknown type; column 1,
    // the occurrence's date, is shown as a date.
    DataSection occurrences = rowsOf(
        db, QStringLiteral("Ocorrências"),
        QStringLiteral("select OCORRENCIAS.numero_ocorrencia, OCORRENCIAS.data_ocorrencia, "
                       "TIPO_OCORRENCIA.descricao_tipo, OCORRENCIAS.obs_ocorrencia from "
                       "OCORRENCIAS left join TIPO_OCORRENCIA on TIPO_OCORRENCIA.numero_tipo = "
                       "OCORRENCIAS.tipo_ocorrencia where OCORRENCIAS.numero_cliente=?1 order by "
                       "OCORRENCIAS.numero_ocorrencia"),
        numero,
        {QStringLiteral("Número"), QStringLiteral("Data"), QStringLiteral("Tipo"),
         QStringLiteral("Observação")},
        {1});
    if (occurrences.rows.isEmpty()) occurrences.note = QStringLiteral("Nenhuma ocorrência.");
    d.sections << occurrences;

    // The movements name their person in a 16-bit column: a larger number has none.
    if (numero >= -32768 && numero <= 32767 && db.hasTable(QStringLiteral("MOVIMENTOS_PLANO"))) {
        // Columns 4 and 5, the registration and due dates, are shown as dates.
        DataSection moves = rowsOf(
            db, QStringLiteral("Movimentos"),
            QStringLiteral("select numero, descricao, documento, valor, data_cad, data_venc from "
                           "MOVIMENTOS_PLANO where numero_cliente=?1 order by numero"),
            numero,
            {QStringLiteral("Número"), QStringLiteral("Descrição"), QStringLiteral("Documento"),
             QStringLiteral("Valor"), QStringLiteral("Cadastro"), QStringLiteral("Vencimento")},
            {4, 5});
        // Unlike the other sections, an empty movements section is left out of the document
        // entirely.
        if (!moves.rows.isEmpty()) d.sections << moves;
    }

    DataSection photos;
    photos.title = QStringLiteral("Fotos");
    photos.headers = {QStringLiteral("Arquivo")};
    // Without an images folder no files are looked for, and the section says there are none.
    if (!imagesFolder.isEmpty())
        for (const QString& f : frame::personPhotoFiles(imagesFolder, numero))
            photos.rows << QStringList{QFileInfo(f).fileName()};
    if (photos.rows.isEmpty()) photos.note = QStringLiteral("Nenhuma foto.");
    d.sections << photos;

    DataSection journal;
    journal.title = QStringLiteral("Histórico de mudanças");
    journal.headers = {QStringLiteral("Operação"), QStringLiteral("Quem"),
                       QStringLiteral("Quando"),   QStringLiteral("Mudança"),
                       QStringLiteral("Campo"),    QStringLiteral("Antes"),
                       QStringLiteral("Depois")};
    // One row per journal entry: the operation's number with its kind in parentheses, the user,
    // the time, the action's and table's captions joined with " de ", then the field and its texts
    // before and after.
    for (const db::journal::ChangeRow& c : db::journal::personChanges(db, numero))
        journal.rows << QStringList{
            QStringLiteral("%1 (%2)").arg(c.operation).arg(c.kind),
            c.user,
            c.when.toString(kWhen),
            actionCaption(c.action) + QStringLiteral(" de ") + tableCaption(c.table),
            c.field,
            c.before,
            c.after};
    if (journal.rows.isEmpty()) journal.note = QStringLiteral("Nenhuma mudança guardada.");
    d.sections << journal;

    DataSection mail;
    mail.title = QStringLiteral("E-mails enviados");
    // This section never has rows, only this note about what the program does not keep.
    mail.note = QStringLiteral(
        "O programa não guarda as mensagens enviadas em massa nem a quem foram enviadas depois "
        "que o envio termina.");
    d.sections << mail;
    return d;
}

// Every text is HTML-escaped, title and notes included, so a value holding < or & cannot break the
// markup. A section shows its note when it has one and its table only when it has rows; a section
// with neither shows only its heading.
QString personDataHtml(const PersonData& data, const QDateTime& when) {
    auto esc = [](const QString& t) { return t.toHtmlEscaped(); };
    QString h;
    h += QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n");
    // Example: number 12 with a name N gives "Dados da pessoa 12 - N"; with no name, just "Dados
    // da pessoa 12".
    const QString title =
        QStringLiteral("Dados da pessoa %1%2")
            .arg(data.numero)
            .arg(data.nome.isEmpty() ? QString() : QStringLiteral(" - ") + data.nome);
    h += QStringLiteral("<title>%1</title>\n").arg(esc(title));
    h += QStringLiteral(
        "<style>body{font-family:Arial,sans-serif;margin:2em}table{border-collapse:collapse;"
        "margin-bottom:1.5em}th,td{border:1px solid #888;padding:2px 6px;text-align:left;"
        "vertical-align:top}th{background:#e8e8e8}</style>\n</head>\n<body>\n");
    h += QStringLiteral("<h1>%1</h1>\n").arg(esc(title));
    h += QStringLiteral("<p>Tudo o que o cadastro guarda sobre esta pessoa em %1.</p>\n")
             .arg(esc(when.toString(kWhen)));
    for (const DataSection& s : data.sections) {
        h += QStringLiteral("<h2>%1</h2>\n").arg(esc(s.title));
        if (!s.note.isEmpty()) h += QStringLiteral("<p>%1</p>\n").arg(esc(s.note));
        if (s.rows.isEmpty()) continue;
        h += QStringLiteral("<table>\n<tr>");
        for (const QString& c : s.headers) h += QStringLiteral("<th>%1</th>").arg(esc(c));
        h += QStringLiteral("</tr>\n");
        for (const QStringList& row : s.rows) {
            h += QStringLiteral("<tr>");
            for (const QString& c : row) h += QStringLiteral("<td>%1</td>").arg(esc(c));
            h += QStringLiteral("</tr>\n");
        }
        h += QStringLiteral("</table>\n");
    }
    h += QStringLiteral("</body>\n</html>\n");
    return h;
}

bool writePersonData(const PersonData& data, const QDateTime& when, const QString& path,
                     QString* error) {
    // QSaveFile writes to a temporary file and replaces `path` only on commit(), so a failure
    // leaves any earlier file at `path` as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(personDataHtml(data, when).toUtf8()) < 0 ||
        !f.commit()) {
        // The error pointer is optional; when given, it receives QSaveFile's own error text next
        // to the path.
        if (error)
            *error = QStringLiteral("Não foi possível gravar %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

Erasure erasePerson(db::Database& db, qint64 numero, const QString& imagesFolder) {
    Erasure e;
    // The photos are deleted below whatever this returns, an operation of 0 included.
    e.operation = db::journal::erasePerson(db, numero);
    // The files after the database: a failure there never leaves a record without its photos
    // while the record is still there.
    if (!imagesFolder.isEmpty()) {
        e.photosLeft = frame::deletePersonPhotos(imagesFolder, numero);
        // The two lists of files left over are joined: the person's current photos, then those
        // kept for an undo in any deletion's folder.
        e.photosLeft << eraseKeptPhotos(imagesFolder, numero);
    }
    return e;
}

}  // namespace history
