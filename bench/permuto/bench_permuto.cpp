// Permuto on large files (one run each, from the user's click to the closing message).
//
//   ImportVCards100k  a file of 100,000 vCards (made here, deterministic: accented names,
//                     address, three phones, e-mail, birthday, note, groups) read, mapped,
//                     checked and imported into a new registry in chunks of 10,000
//   PreviewVCards100k the preview of the same file (counts and refusals, nothing written)
//   StoredPeople1M    the people of TELMORA_BENCH_DB read for the duplicates check (once a file)
//   PreviewChoiceChange1M  a change of the duplicates choice over a 1,000-card file, the stored
//                     people read before (as the window keeps them)
//   ExportCsv1M       every person of TELMORA_BENCH_DB to our CSV (UTF-8, header, RFC 4180)
//   ExportVCard1M     the same to vCard 3.0
//
// TELMORA_BENCH_DB names a 1,000,000-person registry of the current form (`telmora-db demo FILE
// 1000000`); it is only read. Files are written under TELMORA_BENCH_TMP (default /tmp).
//
// Files of a gigabyte, each benchmark to be run in a process of its own (the peak memory, the
// process's resident maximum from getrusage, is reported as peak_MB; bench/permuto/memory.sh
// runs them one by one). The files are made once under TELMORA_BENCH_TMP and kept:
//   ImportCsv1GB      permuto-1g.csv (our own CSV, 4.3 million different people) imported into
//                     a new registry, duplicates skipped (the window's default)
//   PreviewCsv1GB     its preview over a new registry
//   ImportVCards1GB   permuto-1g.vcf (1.9 million cards, as ImportVCards100k's) imported
//   PreviewVCards1GB  its preview
//   Marks1GB          marcas-1g.txt (names and e-mails of the people of TELMORA_BENCH_DB, one a
//                     line, a tenth of them naming nobody) marked in a copy of that registry by
//                     the batch window's reader, unmarking everybody first
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "batch/file_operations.h"
#include "db/feedback.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "permuto/registry.h"

namespace {

class Quiet : public db::Feedback {
  public:
    void message(const QString& text) override { last = text; }
    QString last;
};

QString tmpFolder() {
    const char* t = std::getenv("TELMORA_BENCH_TMP");
    return QString::fromLocal8Bit(t ? t : "/tmp");
}

// The process's resident maximum so far, in megabytes.
double peakMB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

QByteArray makeVCards(int n, int from = 0) {
    static const char* const first[] = {"JOSÉ",  "JOÃO",  "ANTÔNIO", "MARIA",  "ANA",    "FÁBIO",
                                        "LÚCIA", "CÉSAR", "INÊS",    "OTÁVIO", "GLÓRIA", "CAIO"};
    static const char* const last[] = {"SILVA",     "CONCEIÇÃO", "ARAÚJO", "D'ÁVILA", "GONÇALVES",
                                       "MAGALHÃES", "SIMÕES",    "CORRÊA", "LEÃO",    "SOUZA"};
    static const char* const cities[] = {"SÃO PAULO", "BELÉM", "GOIÂNIA", "MACEIÓ", "CUIABÁ"};
    QByteArray out;
    out.reserve(qsizetype(n) * 520);
    for (int i = from; i < from + n; ++i) {
        const QString nome =
            QStringLiteral("%1 %2 %3")
                .arg(QString::fromUtf8(first[i % 12]), QString::fromUtf8(last[(i / 12) % 10]),
                     QString::fromUtf8(last[(i / 120) % 10]));
        out += QStringLiteral(
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%1 %2\r\nN:%2;%1;;;\r\n"
                   "EMAIL;TYPE=INTERNET,HOME:pessoa%2@exemplo%3.com.br\r\n"
                   "TEL;TYPE=HOME,VOICE:(11) 3%4-%5\r\nTEL;TYPE=CELL:(11) 9%4-%5\r\n"
                   "TEL;TYPE=WORK:(11) 2%4-%5\r\n"
                   "ADR;TYPE=HOME:;Ap %6;R. das Flores\\, fundos, %2;%7;SP;0%4-%6;Brasil\r\n"
                   "BDAY:19%8-0%9-1%9\r\nNOTE:ligar à tarde\r\nCATEGORIES:AMIGOS,CORAL %6\r\n"
                   "END:VCARD\r\n")
                   .arg(nome)
                   .arg(i)
                   .arg(i % 500)
                   .arg(1000 + i % 9000)
                   .arg(i % 10000, 4, 10, QLatin1Char('0'))
                   .arg(i % 100, 3, 10, QLatin1Char('0'))
                   .arg(QString::fromUtf8(cities[i % 5]))
                   .arg(30 + i % 70)
                   .arg(1 + i % 9)
                   .toUtf8();
    }
    return out;
}

const QByteArray& vcards() {
    static const QByteArray file = makeVCards(100000);
    return file;
}

void ImportVCards100k(benchmark::State& state) {
    QTemporaryDir dir(tmpFolder() + QStringLiteral("/permuto-XXXXXX"));
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Quiet q;
        const QString path = dir.filePath(QStringLiteral("novo%1.dbk").arg(++run));
        if (!db::Cria_Banco(path, {}, q)) state.SkipWithError("Cria_Banco");
        auto db = db::Database::open(path);
        const QByteArray& bytes = vcards();
        state.ResumeTiming();
        const permuto::Fonte f = permuto::leFonte(bytes, permuto::rotulos(*db), false);
        permuto::OpcoesImportacao o;
        o.hoje = QDate(2026, 12, 13);
        o.duplicados = permuto::Duplicados::Incluir;
        const permuto::ResultadoImportacao r = permuto::importa(*db, f, o);
        state.counters["incluidos"] = double(r.incluidos);
        state.counters["recusados"] = double(r.recusados);
    }
}

void PreviewVCards100k(benchmark::State& state) {
    QTemporaryDir dir(tmpFolder() + QStringLiteral("/permuto-XXXXXX"));
    Quiet q;
    const QString path = dir.filePath(QStringLiteral("previa.dbk"));
    db::Cria_Banco(path, {}, q);
    auto db = db::Database::open(path);
    for (auto _ : state) {
        const permuto::Fonte f = permuto::leFonte(vcards(), permuto::rotulos(*db), false);
        permuto::OpcoesImportacao o;
        o.hoje = QDate(2026, 12, 13);
        const permuto::Previa p = permuto::previa(*db, f, o);
        state.counters["novos"] = double(p.novos);
    }
}

void Export1M(benchmark::State& state, permuto::Formato formato, const char* name) {
    const char* file = std::getenv("TELMORA_BENCH_DB");
    if (!file || !QFile::exists(QString::fromLocal8Bit(file))) {
        state.SkipWithError("TELMORA_BENCH_DB must name a 1,000,000-person registry");
        return;
    }
    auto db = db::Database::open(QString::fromLocal8Bit(file));
    const QString out = tmpFolder() + QLatin1Char('/') + QString::fromLatin1(name);
    for (auto _ : state) {
        permuto::OpcoesExportacao o;
        o.formato = formato;
        const permuto::ResultadoExportacao r = permuto::exportaArquivo(*db, o, out);
        state.counters["pessoas"] = double(r.pessoas);
    }
    state.counters["MB"] = double(QFile(out).size()) / 1e6;
    QFile::remove(out);
}

void ExportCsv1M(benchmark::State& state) {
    Export1M(state, permuto::Formato::Csv, "permuto-bench.csv");
}
void ExportVCard1M(benchmark::State& state) {
    Export1M(state, permuto::Formato::VCard30, "permuto-bench.vcf");
}

// The preview over a million stored people: reading them for the duplicates check (once per
// file), then one change of the duplicates choice over a 1,000-card file, which reuses them.
std::unique_ptr<db::Database> bench1M(benchmark::State& state) {
    const char* file = std::getenv("TELMORA_BENCH_DB");
    if (!file || !QFile::exists(QString::fromLocal8Bit(file))) {
        state.SkipWithError("TELMORA_BENCH_DB must name a 1,000,000-person registry");
        return nullptr;
    }
    return db::Database::open(QString::fromLocal8Bit(file));
}
void StoredPeople1M(benchmark::State& state) {
    auto db = bench1M(state);
    if (!db) return;
    for (auto _ : state) {
        const permuto::Existentes e(*db);
        state.counters["pessoas"] = double(e.pessoas());
    }
}
void PreviewChoiceChange1M(benchmark::State& state) {
    auto db = bench1M(state);
    if (!db) return;
    const permuto::Existentes e(*db);
    const permuto::Fonte f = permuto::leFonte(makeVCards(1000), permuto::rotulos(*db), false);
    for (auto _ : state) {
        permuto::OpcoesImportacao o;
        o.hoje = QDate(2026, 12, 13);
        o.duplicados = permuto::Duplicados::Atualizar;
        const permuto::Previa p = permuto::previa(e, f, o);
        state.counters["existentes"] = double(p.existentes);
    }
}

constexpr qint64 kGiga = qint64(1) << 30;

// A file of a gigabyte made by blocks of text (never the whole in memory), kept for later runs.
QString bigFile(const char* name, const std::function<QByteArray(qint64 block)>& make) {
    const QString path = tmpFolder() + QLatin1Char('/') + QString::fromLatin1(name);
    if (QFileInfo(path).size() >= kGiga) return path;
    QFile f(path + QStringLiteral(".part"));
    if (!f.open(QIODevice::WriteOnly)) return {};
    for (qint64 block = 0; f.size() < kGiga; ++block)
        if (f.write(make(block)) < 0) return {};
    f.close();
    QFile::remove(path);
    return QFile::rename(path + QStringLiteral(".part"), path) ? path : QString();
}

// Our own CSV: a header, then people as an export writes them (all different).
QString bigCsv() {
    return bigFile("permuto-1g.csv", [](qint64 block) {
        QString text;
        if (block == 0) permuto::appendCsvRecord(text, permuto::cabecalhoProprio({}));
        static const char* const cities[] = {"SÃO PAULO", "BELÉM", "GOIÂNIA", "MACEIÓ", "CUIABÁ"};
        for (int k = 0; k < 10000; ++k) {
            const qint64 i = block * 10000 + k;
            QStringList row(permuto::kCampoCount + 1);
            row[permuto::cNumero] = QString::number(i + 1);
            row[permuto::cNome] = QStringLiteral("PESSOA %1 DE SOUZA CONCEIÇÃO").arg(i);
            row[permuto::cSexo] = i % 2 ? QStringLiteral("M") : QStringLiteral("F");
            row[permuto::cLogradouro] = QStringLiteral("R.");
            row[permuto::cRua] = QStringLiteral("DAS FLORES");
            row[permuto::cNumeroCasa] = QString::number(i % 2000);
            row[permuto::cBairro] = QStringLiteral("CENTRO");
            row[permuto::cCidade] = QString::fromUtf8(cities[i % 5]);
            row[permuto::cEstado] = QStringLiteral("SP");
            row[permuto::cPais] = QStringLiteral("BRASIL");
            row[permuto::cCep] = QStringLiteral("01%1-000").arg(i % 1000, 3, 10, QLatin1Char('0'));
            row[permuto::cDdd] = QStringLiteral("11");
            row[permuto::cTelefone1] =
                QStringLiteral("3%1").arg(i % 10000000, 7, 10, QLatin1Char('0'));
            row[permuto::cCelular] =
                QStringLiteral("9%1").arg(i % 100000000, 8, 10, QLatin1Char('0'));
            row[permuto::cEmail] = QStringLiteral("pessoa%1@exemplo%2.com.br").arg(i).arg(i % 500);
            row[permuto::cObservacao] = QStringLiteral("ligar à tarde");
            row[permuto::cDtNascimento] =
                QStringLiteral("%1/0%2/19%3").arg(10 + i % 18).arg(1 + i % 9).arg(30 + i % 70);
            row[permuto::cDtCadastro] = QStringLiteral("02/01/2024");
            row[permuto::cSel] = QStringLiteral("N");
            row[permuto::cMatricula] = QString::number(100000 + i);
            row[permuto::kCampoCount] = QStringLiteral("AMIGOS;CORAL %1").arg(i % 100);
            permuto::appendCsvRecord(text, row);
        }
        return text.toUtf8();
    });
}

QString bigVCards() {
    return bigFile("permuto-1g.vcf",
                   [](qint64 block) { return makeVCards(10000, int(block * 10000)); });
}

std::unique_ptr<db::Database> newRegistry(const QTemporaryDir& dir, benchmark::State& state) {
    Quiet q;
    const QString path = dir.filePath(QStringLiteral("novo.dbk"));
    if (!db::Cria_Banco(path, {}, q)) state.SkipWithError("Cria_Banco");
    return db::Database::open(path);
}

void ImportBig(benchmark::State& state, const QString& file) {
    if (file.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    QTemporaryDir dir(tmpFolder() + QStringLiteral("/permuto-XXXXXX"));
    for (auto _ : state) {
        state.PauseTiming();
        auto db = newRegistry(dir, state);
        state.counters["before_MB"] = peakMB();
        state.ResumeTiming();
        const permuto::Fonte f = permuto::abreFonte(file, permuto::rotulos(*db), false);
        permuto::OpcoesImportacao o;
        o.hoje = QDate(2026, 12, 13);
        const permuto::ResultadoImportacao r = permuto::importa(*db, f, o);
        state.counters["incluidos"] = double(r.incluidos);
        state.counters["recusados"] = double(r.recusados);
    }
    state.counters["file_MB"] = double(QFileInfo(file).size()) / 1e6;
    state.counters["peak_MB"] = peakMB();
}

void PreviewBig(benchmark::State& state, const QString& file) {
    if (file.isEmpty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    QTemporaryDir dir(tmpFolder() + QStringLiteral("/permuto-XXXXXX"));
    auto db = newRegistry(dir, state);
    state.counters["before_MB"] = peakMB();
    for (auto _ : state) {
        const permuto::Fonte f = permuto::abreFonte(file, permuto::rotulos(*db), false);
        permuto::OpcoesImportacao o;
        o.hoje = QDate(2026, 12, 13);
        const permuto::Previa p = permuto::previa(*db, f, o);
        state.counters["lidos"] = double(p.lidos);
        state.counters["novos"] = double(p.novos);
    }
    state.counters["file_MB"] = double(QFileInfo(file).size()) / 1e6;
    state.counters["peak_MB"] = peakMB();
}

void ImportCsv1GB(benchmark::State& state) {
    ImportBig(state, bigCsv());
}
void PreviewCsv1GB(benchmark::State& state) {
    PreviewBig(state, bigCsv());
}
void ImportVCards1GB(benchmark::State& state) {
    ImportBig(state, bigVCards());
}
void PreviewVCards1GB(benchmark::State& state) {
    PreviewBig(state, bigVCards());
}

// The batch window's marks from a file of a gigabyte: the names and e-mails of the registry's
// people, one a line, a tenth naming nobody, over and over.
void Marks1GB(benchmark::State& state) {
    const char* source = std::getenv("TELMORA_BENCH_DB");
    if (!source || !QFile::exists(QString::fromLocal8Bit(source))) {
        state.SkipWithError("TELMORA_BENCH_DB must name a 1,000,000-person registry");
        return;
    }
    const QString copy = tmpFolder() + QStringLiteral("/marcas.dbk");
    if (!QFile::exists(copy) && !QFile::copy(QString::fromLocal8Bit(source), copy)) {
        state.SkipWithError("copy");
        return;
    }
    const QString file = bigFile("marcas-1g.txt", [&](qint64) {
        static const QByteArray block = [&] {
            QStringList lines;
            auto db = db::Database::open(copy);
            auto rs = db->openRecordset(
                QStringLiteral("select nome, email from CLIENTES where numero <= 200000"),
                db::RecordsetType::Snapshot);
            for (int i = 0; !rs->eof(); rs->moveNext(), ++i)
                lines << (i % 10 == 9 ? QStringLiteral("ninguem %1").arg(i)
                          : i % 2     ? rs->value(0).toString()
                                      : rs->value(1).toString());
            return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
        }();
        return block;
    });
    auto db = db::Database::open(copy);
    state.counters["before_MB"] = peakMB();
    for (auto _ : state) {
        batch::MarkOptions o;
        o.path = file;
        o.unmarkFirst = true;
        const batch::FileCounts c = batch::markFromFile(*db, o, nullptr);
        if (!c.ok()) state.SkipWithError(qPrintable(c.error));
        state.counters["lidos"] = double(c.read);
        state.counters["marcados"] = double(c.included);
    }
    state.counters["file_MB"] = double(QFileInfo(file).size()) / 1e6;
    state.counters["peak_MB"] = peakMB();
}

}  // namespace

BENCHMARK(ImportVCards100k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(PreviewVCards100k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(StoredPeople1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(PreviewChoiceChange1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ExportCsv1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ExportVCard1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ImportCsv1GB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(PreviewCsv1GB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ImportVCards1GB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(PreviewVCards1GB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Marks1GB)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
