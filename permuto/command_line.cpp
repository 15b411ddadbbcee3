#include "permuto/command_line.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include "db/connection.h"
#include "db/dialect.h"
#include "db/feedback.h"
#include "db/recordset.h"
#include "ground/settings/settings.h"
#include "middle/keyring/password_store.h"
#include "permuto/registro.h"

namespace permuto {

namespace {

class StreamFeedback : public db::Feedback {
  public:
    explicit StreamFeedback(QTextStream& err) : err_(err) {}
    void message(const QString& text) override { err_ << text << Qt::endl; }

  private:
    QTextStream& err_;
};

class Dots : public db::WorkObserver {
  public:
    explicit Dots(QTextStream& err) : err_(err) {}
    void progress(qint64 done, qint64 total) override {
        if (total > 0 && done < total) err_ << "\r" << done << " de " << total << Qt::flush;
        if (done == total && total > 0) err_ << "\r" << done << " de " << total << Qt::endl;
    }

  private:
    QTextStream& err_;
};

int usage(QTextStream& err) {
    err << usageText();
    return 2;
}

}  // namespace

QString usageText() {
    return QStringLiteral(
        "Uso:\n"
        "  permuto [BANCO.dbk [ARQUIVO]]   abre a janela (sem BANCO, o banco de \"Db.txt\")\n"
        "  permuto exportar BANCO.dbk SAIDA [--formato=csv|webmail|vcard3|vcard4] "
        "[--grupo=NOME] [--fotos]\n"
        "  permuto importar BANCO.dbk ENTRADA [--duplicados=pular|atualizar|incluir] "
        "[--previa] [--bloco=N] [--sem-fotos]\n"
        "  permuto -h | --help             mostra esta ajuda e sai\n"
        "  permuto --version               mostra a versão e sai\n");
}

bool isCommandLine(const QStringList& args) {
    return !args.isEmpty() && (args[0] == u"exportar" || args[0] == u"importar");
}

int runCommandLine(const QStringList& args, const QDate& today, QTextStream& out,
                   QTextStream& err) {
    QStringList plain;
    QHash<QString, QString> options;
    for (const QString& a : args.mid(1)) {
        if (a.startsWith(QLatin1String("--"))) {
            const qsizetype eq = a.indexOf(u'=');
            options.insert(a.mid(2, eq < 0 ? -1 : eq - 2), eq < 0 ? QString() : a.mid(eq + 1));
        } else {
            plain << a;
        }
    }
    if (plain.size() != 2) return usage(err);
    const QString dbPath = plain[0], file = plain[1];
    StreamFeedback feedback(err);
    db::Connection connection(feedback);
    try {
        // A server database that asks for a password: the one Telmora keeps, if any.
        keyring::PasswordStore kept;
        keyring::useKeptPassword(dbPath, kept);
        if (!connection.Abre_Banco(dbPath)) return 1;
    } catch (const db::Error& e) {
        err << "Não foi possível abrir o banco de dados: " << e.description() << Qt::endl;
        return 1;
    }
    db::Database& db = *connection.database();
    Dots dots(err);
    try {
        if (args[0] == u"exportar") {
            OpcoesExportacao o;
            o.formato = formatoDoArquivo(file);
            const QString f = options.value(QStringLiteral("formato")).toLower();
            if (f == u"csv")
                o.formato = Formato::Csv;
            else if (f == u"webmail")
                o.formato = Formato::CsvWebmail;
            else if (f == u"vcard3")
                o.formato = Formato::VCard30;
            else if (f == u"vcard4")
                o.formato = Formato::VCard40;
            else if (!f.isEmpty())
                return usage(err);
            if (options.contains(QStringLiteral("grupo"))) {
                const QString name = options.value(QStringLiteral("grupo"));
                auto rs = db.openRecordset(QStringLiteral("select numero from GRUPOS where nome=") +
                                           db::sqlText(name));
                if (rs->eof()) {
                    err << "Grupo não encontrado: " << name << Qt::endl;
                    return 1;
                }
                o.grupo = rs->value(0).toInt();
            }
            if (options.contains(QStringLiteral("fotos"))) {
                const QString images = pastaFotos(dbPath);
                o.foto = [images](qint64 numero) { return primeiraFotoJpeg(images, numero); };
            }
            const ResultadoExportacao r = exportaArquivo(db, o, file, &dots);
            out << r.pessoas << " pessoa(s) exportada(s) para " << file << " ("
                << formatoNome(o.formato) << ")." << Qt::endl;
            return 0;
        }
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            err << "Não foi possível ler \"" << file << "\": " << in.errorString() << Qt::endl;
            return 1;
        }
        const Fonte fonte = leFonte(in.readAll(), rotulos(db));
        OpcoesImportacao o;
        o.hoje = today;
        o.repetirMatricula = settings::readBool(QStringLiteral("repetir_matricula"), true);
        const QString d = options.value(QStringLiteral("duplicados"), QStringLiteral("pular"));
        if (d == u"pular")
            o.duplicados = Duplicados::Pular;
        else if (d == u"atualizar")
            o.duplicados = Duplicados::Atualizar;
        else if (d == u"incluir")
            o.duplicados = Duplicados::Incluir;
        else
            return usage(err);
        if (options.contains(QStringLiteral("sem-fotos"))) o.fotos = false;
        if (options.contains(QStringLiteral("bloco"))) {
            o.bloco = options.value(QStringLiteral("bloco")).toLongLong();
            if (o.bloco < 1) return usage(err);
        }
        out << fonte.descricao << Qt::endl;
        if (options.contains(QStringLiteral("previa"))) {
            const Previa p = previa(db, fonte.registros, o);
            out << p.novos << " nova(s), " << p.existentes << " já existente(s), " << p.recusados
                << " recusada(s)." << Qt::endl;
            if (p.comSobra) out << p.comSobra << " com texto fora da observação." << Qt::endl;
            for (const Recusa& r : p.recusas) out << r.texto() << Qt::endl;
            for (const Recusa& r : p.sobras) out << r.texto() << Qt::endl;
            return 0;
        }
        ResultadoImportacao sofar;
        try {
            const ResultadoImportacao r = importa(db, fonte.registros, o, &dots, &sofar);
            out << r.mensagem() << Qt::endl;
            for (const Recusa& x : r.recusas) out << x.texto() << Qt::endl;
            for (const Recusa& x : r.sobras) out << x.texto() << Qt::endl;
        } catch (const db::Error& e) {
            out << sofar.mensagem() << Qt::endl;
            throw;
        }
        return 0;
    } catch (const db::Error& e) {
        err << "Erro: " << e.description() << Qt::endl;
        return 1;
    }
}

}  // namespace permuto
