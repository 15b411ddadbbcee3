/*
 * Runs one of the three list operations from the command-line arguments and turns the outcome into
 * an exit status. runCommandLine first checks the first argument against the help words and the
 * command names. It then parses the remaining options into an Options value, loads the black list,
 * and hands files, options and output paths to extractAddresses, sumLists or exclusiveToFirst with
 * a silent observer. Problems go to err; counters and written paths go to out, or to err when a
 * result is itself written to standard output. Usage errors return 2, failures 1, success 0.
 */
#include "extractor/command_line.h"

#include <QFileInfo>

#include "extractor/lista_negra.h"
#include "extractor/operations.h"

namespace vintrop {

namespace {

// The first argument must be exactly one of these; anything else, apart from a help word, is a
// usage error.
const QStringList kCommands = {QStringLiteral("extrair"), QStringLiteral("somar"),
                               QStringLiteral("exclusivos")};

// Values gathered while parsing; a repeated option overwrites the earlier value. segunda holds the
// path of the second result for somar and exclusivos, and classificar stays NaoClassificar unless
// --classificar is given.
struct Options {
    QString command;
    int classificar = NaoClassificar;
    bool links = false;
    bool separador = false;
    QString textoSeparador;
    QString listaNegra;
    QString saida;
    QString segunda;  // --repetidos or --desprezados
    QStringList files;
};

// Quiet while working; the counters come at the end.
class CountingObserver : public RunObserver {};

}  // namespace

// Printed on out for a help word, and on err after every usage error.
QString usageText() {
    return QStringLiteral(
        "Uso:\n"
        "  vintrop                 abre a janela\n"
        "  vintrop extrair    [--classificar nome|dominio] [--links] [--separador TEXTO]\n"
        "                     [--lista-negra ARQ] [--saida ARQ] ARQ...\n"
        "  vintrop somar      [--classificar nome|dominio] [--lista-negra ARQ] [--saida ARQ]\n"
        "                     [--repetidos ARQ] ARQ...\n"
        "  vintrop exclusivos [--classificar nome|dominio] [--lista-negra ARQ] [--saida ARQ]\n"
        "                     [--desprezados ARQ] ARQ1 ARQ...\n"
        "\n"
        "extrair     extrai os e-mails (ou, com --links, os links) de quaisquer arquivos de texto\n"
        "somar       junta listas de e-mails (um por linha) sem repetir\n"
        "exclusivos  e-mails do primeiro arquivo que não estão nos demais\n"
        "\n"
        "Com --saida - o resultado vai para a saída padrão.\n"
        "Sem --saida os resultados vão para a pasta temporária: result_import.txt (extrair),\n"
        "result1.txt e result2.txt (somar, exclusivos). Sem --lista-negra vale o arquivo\n"
        "Vintrop_BlackList.txt da pasta do programa, se existir. Os arquivos gravados são\n"
        "Windows-1252 com CR LF; os lidos podem ser UTF-8 ou Windows-1252.\n"
        "Ao final são mostrados os contadores Lidos, Ok e Desprezados.\n"
        "Saída 0: feito; 1: a operação falhou, ou (extrair) algum arquivo não pôde ser lido e\n"
        "ficou de fora; 2: uso incorreto.\n");
}

bool isCommandLine(const QStringList& args) {
    // The window takes no arguments: anything on the command line is a command (or a mistake
    // worth a usage message, never a window popping up in a script).
    return !args.isEmpty();
}

int runCommandLine(const QStringList& args, const Folders& folders, QTextStream& out,
                   QTextStream& err) {
    // Prints the message, a blank line and the usage text on err and yields 2, so each usage check
    // can end with return usageError(...).
    const auto usageError = [&err](const QString& text) {
        err << "vintrop: " << text << "\n\n" << usageText();
        err.flush();
        return 2;
    };
    static const QStringList help = {QStringLiteral("--help"), QStringLiteral("-h"),
                                     QStringLiteral("--ajuda"), QStringLiteral("ajuda")};
    if (args.isEmpty()) return usageError(QStringLiteral("nenhum comando"));
    // Help is recognised only as the first argument: in "vintrop extrair --help" the word reaches
    // the option loop and is refused as an unknown option.
    if (help.contains(args.first())) {
        out << usageText();
        out.flush();
        return 0;
    }
    if (!kCommands.contains(args.first()))
        return usageError(QStringLiteral("comando desconhecido: ") + args.first());

    Options o;
    o.command = args.first();
    bool onlyFiles = false;
    // Options and files may be mixed in any order. An argument not starting with "--" is a file,
    // so "-h" or "-" after the command is taken as a file name. The first bare "--" is dropped and
    // makes every later argument a file, including ones such as "--links".
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (onlyFiles || !a.startsWith(QLatin1String("--")) || a == QLatin1String("--")) {
            if (!onlyFiles && a == QLatin1String("--")) {
                onlyFiles = true;
                continue;
            }
            o.files << a;
            continue;
        }
        // Takes the next argument as the option's value by advancing i, whatever it looks like:
        // "--saida --links" makes "--links" the output path. Fails only when the option is the
        // last argument.
        const auto value = [&](QString& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        QString v;
        // Options tied to one command are matched only together with it: --links or --separador
        // given to somar, or --repetidos given to exclusivos, falls through to the unknown-option
        // error below.
        if (a == QLatin1String("--classificar")) {
            if (!value(v)) return usageError(QStringLiteral("falta o valor de --classificar"));
            // The accented spelling of dominio is accepted beside the plain one.
            if (v == QLatin1String("nome"))
                o.classificar = PorNome;
            else if (v == QLatin1String("dominio") || v == QStringLiteral("domínio"))
                o.classificar = PorDominio;
            else
                return usageError(QStringLiteral("--classificar aceita nome ou dominio"));
        } else if (a == QLatin1String("--links") && o.command == QLatin1String("extrair")) {
            o.links = true;
        } else if (a == QLatin1String("--separador") && o.command == QLatin1String("extrair")) {
            if (!value(o.textoSeparador))
                return usageError(QStringLiteral("falta o texto de --separador"));
            // The flag is set once a value was taken, so even an empty text turns the separator
            // on.
            o.separador = true;
        } else if (a == QLatin1String("--lista-negra")) {
            if (!value(o.listaNegra))
                return usageError(QStringLiteral("falta o arquivo de --lista-negra"));
        } else if (a == QLatin1String("--saida")) {
            if (!value(o.saida)) return usageError(QStringLiteral("falta o arquivo de --saida"));
        } else if ((a == QLatin1String("--repetidos") && o.command == QLatin1String("somar")) ||
                   (a == QLatin1String("--desprezados") &&
                    o.command == QLatin1String("exclusivos"))) {
            // Both --repetidos and --desprezados are stored in segunda, the path of the second
            // result.
            if (!value(o.segunda)) return usageError(QStringLiteral("falta o arquivo de ") + a);
        } else {
            return usageError(QStringLiteral("opção desconhecida para ") + o.command +
                              QStringLiteral(": ") + a);
        }
    }
    // Checked after the loop, so options alone, or only "--", give this error; exclusivos compares
    // the first file with the rest and therefore needs two.
    if (o.files.isEmpty()) return usageError(QStringLiteral("nenhum arquivo indicado"));
    if (o.command == QLatin1String("exclusivos") && o.files.size() < 2)
        return usageError(QStringLiteral("É preciso indicar pelo menos 2 arquivos."));

    ListaNegra blackList;
    // Without --lista-negra the default file in the program folder is used. Only an explicitly
    // named list must exist beforehand (exit 2); the default path is passed to the loader without
    // that check.
    const QString blackListPath =
        o.listaNegra.isEmpty() ? folders.program + kBlackListFile : o.listaNegra;
    if (!o.listaNegra.isEmpty() && !QFileInfo::exists(o.listaNegra)) {
        err << "vintrop: a lista negra \"" << o.listaNegra << "\" não existe\n";
        err.flush();
        return 2;
    }
    // A list that cannot be read stops the run with status 1 before any operation starts.
    if (!blackList.Carrega_Lista_Negra(blackListPath)) {
        err << "vintrop: não foi possível ler a lista negra \"" << blackListPath << "\" ("
            << blackList.errorString() << ")\n";
        err.flush();
        return 1;
    }
    // Only a warning: the run goes on with the entries the loader kept.
    if (blackList.ignored() > 0)
        err << "vintrop: lista negra: só as primeiras 1000 entradas valem; " << blackList.ignored()
            << " foram ignoradas\n";

    CountingObserver observer;
    RunResult result;
    if (o.command == QLatin1String("extrair")) {
        ExtractionOptions options;
        options.classificar = o.classificar;
        options.links = o.links;
        options.separador = o.separador;
        options.textoSeparador = o.textoSeparador;
        // Without --saida each result goes to its fixed name in the temporary folder; "-" is
        // passed on unchanged as the path.
        const QString path = o.saida.isEmpty() ? folders.temp + kResultImport : o.saida;
        result = extractAddresses(o.files, options, blackList, path, observer);
    } else {
        const QString r1 = o.saida.isEmpty() ? folders.temp + kResult1 : o.saida;
        // r2 comes from --repetidos or --desprezados, defaulting to the second temporary file.
        const QString r2 = o.segunda.isEmpty() ? folders.temp + kResult2 : o.segunda;
        if (o.command == QLatin1String("somar"))
            result = sumLists(o.files, o.classificar, blackList, r1, r2, observer);
        else
            result = exclusiveToFirst(o.files, o.classificar, blackList, r1, r2, observer);
    }

    // Unreadable files are listed even when the operation then fails, so the user sees every file
    // left out.
    for (const FileProblem& p : result.unreadable)
        err << "vintrop: não foi possível ler o arquivo \"" << p.path << "\" (" << p.reason
            << "); ele ficou de fora\n";
    // A failed operation prints its error and returns 1 without printing the counters.
    if (!result.ok) {
        err << "vintrop: " << result.error << "\n";
        err.flush();
        return 1;
    }
    // Only a warning: the files were still written, with "?" in place of those characters.
    if (result.unmappable > 0)
        err << "vintrop: " << result.unmappable
            << " caractere(s) sem lugar em Windows-1252 foram gravados como \"?\"\n";
    // When a result goes to the standard output, the counters go beside the messages.
    QTextStream& counts =
        (o.saida == QLatin1String("-") || o.segunda == QLatin1String("-")) ? err : out;
    counts << "Lidos: " << result.lidos << "\n"
           << "Ok: " << result.okCount << "\n"
           << "Desprezados: " << result.desprezados << "\n";
    // Standard output is not listed as a result path.
    for (const QString& path : result.written)
        if (path != QLatin1String("-")) counts << "Resultado: " << path << "\n";
    counts.flush();
    err.flush();
    // A run whose results were written still ends with 1 when some input was skipped, so scripts
    // can notice files left out.
    return result.unreadable.isEmpty() ? 0 : 1;
}

}  // namespace vintrop
