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
// TELMORA_BENCH_DB names a 1,000,000-person registry of the current form (a copy of
// /work/data/demo1m.dbk after `telmora-db atualiza COPY`, or `telmora-db demo FILE 1000000`);
// it is only read. Files are written under TELMORA_BENCH_TMP (default /tmp).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "db/feedback.h"
#include "db/schema.h"
#include "permuto/registro.h"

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

QByteArray makeVCards(int n) {
    static const char* const first[] = {"JOSÉ",  "JOÃO",  "ANTÔNIO", "MARIA",  "ANA",    "FÁBIO",
                                        "LÚCIA", "CÉSAR", "INÊS",    "OTÁVIO", "GLÓRIA", "CAIO"};
    static const char* const last[] = {"SILVA",     "CONCEIÇÃO", "ARAÚJO", "D'ÁVILA", "GONÇALVES",
                                       "MAGALHÃES", "SIMÕES",    "CORRÊA", "LEÃO",    "SOUZA"};
    static const char* const cities[] = {"SÃO PAULO", "BELÉM", "GOIÂNIA", "MACEIÓ", "CUIABÁ"};
    QByteArray out;
    out.reserve(qsizetype(n) * 520);
    for (int i = 0; i < n; ++i) {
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

}  // namespace

BENCHMARK(ImportVCards100k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(PreviewVCards100k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(StoredPeople1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(PreviewChoiceChange1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ExportCsv1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(ExportVCard1M)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
