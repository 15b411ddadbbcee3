/*
 * Runs the windowless exportar and importar commands. runCommandLine splits the arguments into
 * plain words and --name[=value] options, opens the database with any kept password, then either
 * exports to a file or imports one. Results go to out; database messages and progress go to err.
 * StreamFeedback forwards database messages to err, and Dots redraws a "done de total" counter on
 * one line. Each return is a Saida exit code, and saidaDaImportacao turns the counts of an import
 * or a preview into one.
 */
#include "permuto/command_line.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include "db/connection.h"
#include "db/dialect.h"
#include "db/feedback.h"
#include "db/recordset.h"
#include "db/statement.h"
#include "ground/settings/settings.h"
#include "middle/keyring/password_store.h"
#include "permuto/registry.h"

namespace permuto {

namespace {

// Writes each database message to err, one line per message.
class StreamFeedback : public db::Feedback {
  public:
    explicit StreamFeedback(QTextStream& err) : err_(err) {}
    void message(const QString& text) override { err_ << text << Qt::endl; }

  private:
    // Not owned: the stream must outlive this object.
    QTextStream& err_;
};

class Dots : public db::WorkObserver {
  public:
    explicit Dots(QTextStream& err) : err_(err) {}
    // While work remains, the counter is rewritten in place after a carriage return, with no line
    // end. When done equals total it is written a last time and the line is ended. Nothing is
    // printed when total is zero or negative. E.g. progress(3, 10) shows "3 de 10" in place, and
    // progress(10, 10) leaves "10 de 10" on its own line.
    void progress(qint64 done, qint64 total) override {
        if (total > 0 && done < total) err_ << "\r" << done << " de " << total << Qt::flush;
        if (done == total && total > 0) err_ << "\r" << done << " de " << total << Qt::endl;
    }

  private:
    QTextStream& err_;
};

// Prints the help to err and returns kSaidaUso, so callers can simply return usage(err).
int usage(QTextStream& err) {
    err << usageText();
    return kSaidaUso;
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
        "  permuto --version               mostra a versão e sai\n"
        "Saída de importar: 0 tudo gravado; 1 falha; 2 uso errado; 3 gravado, com algo deixado\n"
        "de fora; 4 algumas linhas recusadas (sem nome); 5 nada gravado; 6 o arquivo não é de\n"
        "contatos (nada foi gravado).\n");
}

// Cases are tested from worst to best and the first match wins. Nothing read or every row refused
// gives 5, then any refusal gives 4, then any row stored with something left out gives 3, else 0.
// E.g. lidos=10, recusados=2, comSobra=5 gives 4 because refusals are tested first; lidos=10,
// recusados=10 gives 5.
int saidaDaImportacao(qint64 lidos, qint64 recusados, qint64 comSobra) {
    if (lidos == 0 || recusados >= lidos) return kSaidaNadaGravado;
    if (recusados > 0) return kSaidaAlgunsRecusados;
    if (comSobra > 0) return kSaidaComSobra;
    return kSaidaOk;
}

// Only the first argument decides; any other first word, or no arguments at all, returns false.
bool isCommandLine(const QStringList& args) {
    return !args.isEmpty() && (args[0] == u"exportar" || args[0] == u"importar");
}

int runCommandLine(const QStringList& args, const QDate& today, QTextStream& out,
                   QTextStream& err) {
    QStringList plain;
    QHash<QString, QString> options;
    // The command word is skipped. "--formato=csv" stores formato with the value csv, while
    // "--fotos" stores fotos with a null value, so flags are tested with contains rather than by
    // value. A repeated option keeps its last value, since insert replaces the earlier entry.
    for (const QString& a : args.mid(1)) {
        if (a.startsWith(QLatin1String("--"))) {
            const qsizetype eq = a.indexOf(u'=');
            options.insert(a.mid(2, eq < 0 ? -1 : eq - 2), eq < 0 ? QString() : a.mid(eq + 1));
        } else {
            plain << a;
        }
    }
    // Exactly two positional words, the database and the file, are required, wherever they stand
    // among the options; anything else shows the help.
    if (plain.size() != 2) return usage(err);
    const QString dbPath = plain[0], file = plain[1];
    StreamFeedback feedback(err);
    db::Connection connection(feedback);
    // Opening either returns false or throws db::Error; both end as kSaidaFalha before any export
    // or import starts.
    try {
        // A server database that asks for a password: the one Telmora keeps, if any.
        keyring::PasswordStore kept;
        db::Address at = db::Address::of(dbPath);
        keyring::useKeptPassword(at, kept);
        if (!connection.Abre_Banco(at)) return kSaidaFalha;
    } catch (const db::Error& e) {
        err << "Não foi possível abrir o banco de dados: " << e.description() << Qt::endl;
        return kSaidaFalha;
    }
    db::Database& db = *connection.database();
    Dots dots(err);
    try {
        if (args[0] == u"exportar") {
            OpcoesExportacao o;
            // The file's extension chooses the format first and a recognised --formato overrides
            // it. An unknown --formato value is a usage error even when the extension alone would
            // have done.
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
            // The group is looked up by its exact name. A name absent from GRUPOS fails the
            // command rather than exporting without the filter.
            if (options.contains(QStringLiteral("grupo"))) {
                const QString name = options.value(QStringLiteral("grupo"));
                const QVariant grupo = db::scalar(
                    db, QStringLiteral("select numero from GRUPOS where nome=?1"), {name});
                if (grupo.isNull()) {
                    err << "Grupo não encontrado: " << name << Qt::endl;
                    return kSaidaFalha;
                }
                o.grupo = grupo.toInt();
            }
            if (options.contains(QStringLiteral("fotos"))) {
                // The folder is captured by value, so the callback stays usable after this block
                // ends.
                const QString images = pastaFotos(dbPath);
                o.foto = [images](qint64 numero) { return primeiraFotoJpeg(images, numero); };
            }
            const ResultadoExportacao r = exportaArquivo(db, o, file, &dots);
            out << r.pessoas << " pessoa(s) exportada(s) para " << file << " ("
                << formatoNome(o.formato) << ")." << Qt::endl;
            return kSaidaOk;
        }
        OpcoesImportacao o;
        o.hoje = today;
        // The setting counts as true when it has never been written.
        o.repetirMatricula = settings::readBool(QStringLiteral("repetir_matricula"), true);
        // When --duplicados is absent the value is pular. A bare --duplicados has an empty value,
        // matches nothing and shows the help.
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
            // toLongLong yields 0 for text that is not a number, so "--bloco=abc" and a bare
            // "--bloco" both fail the check below.
            o.bloco = options.value(QStringLiteral("bloco")).toLongLong();
            if (o.bloco < 1) return usage(err);
        }
        // naoTexto separates binary input (exit 6) from other read failures (exit 1).
        const Fonte fonte = abreFonte(file, rotulos(db));
        if (!fonte.erro.isEmpty()) {
            err << fonte.erro << Qt::endl;
            return fonte.naoTexto ? kSaidaNaoContatos : kSaidaFalha;
        }
        // The preview only reports counts, without calling importa, yet it returns the exit code
        // that an import with those counts would return.
        if (options.contains(QStringLiteral("previa"))) {
            const Previa p = previa(db, fonte, o);
            if (!p.erro.isEmpty()) {
                err << p.erro << Qt::endl;
                return p.naoTexto ? kSaidaNaoContatos : kSaidaFalha;
            }
            out << descricaoCom(fonte, p.lidos) << Qt::endl;
            out << p.novos << " nova(s), " << p.existentes << " já existente(s), " << p.recusados
                << " recusada(s)." << Qt::endl;
            if (p.comSobra) out << p.comSobra << " com algo deixado de fora." << Qt::endl;
            // Lists only source columns that map to no field but still held values, each written
            // as "name (rows)".
            QStringList unused;
            for (const auto& [name, rows] : p.semCampo)
                if (rows > 0) unused << QStringLiteral("%1 (%2)").arg(name).arg(rows);
            if (!unused.isEmpty())
                out << "Colunas sem campo, com valores: " << unused.join(QStringLiteral(", "))
                    << Qt::endl;
            for (const Recusa& r : p.recusas) out << r.texto() << Qt::endl;
            for (const Recusa& r : p.sobras) out << r.texto() << Qt::endl;
            return saidaDaImportacao(p.lidos, p.recusados, p.comSobra);
        }
        // Passed to importa so that, if importa throws, the counts it left here are printed before
        // the error is rethrown to the outer handler, which turns it into kSaidaFalha.
        ResultadoImportacao sofar;
        try {
            const ResultadoImportacao r = importa(db, fonte, o, &dots, &sofar);
            if (r.naoTexto) {
                err << r.mensagem() << Qt::endl;
                return kSaidaNaoContatos;
            }
            // Rows read is rebuilt as the sum of the four outcomes.
            const qint64 lidos = r.incluidos + r.atualizados + r.pulados + r.recusados;
            out << descricaoCom(fonte, lidos) << Qt::endl;
            out << r.mensagem() << Qt::endl;
            for (const Recusa& x : r.recusas) out << x.texto() << Qt::endl;
            for (const Recusa& x : r.sobras) out << x.texto() << Qt::endl;
            // An error recorded in the result outranks the counts: the exit is 1 even when some
            // rows were stored.
            if (!r.erro.isEmpty()) return kSaidaFalha;
            return saidaDaImportacao(lidos, r.recusados, r.comSobra);
        } catch (const db::Error& e) {
            out << sofar.mensagem() << Qt::endl;
            throw;
        }
    } catch (const db::Error& e) {
        err << "Erro: " << e.description() << Qt::endl;
        return kSaidaFalha;
    }
}

}  // namespace permuto
