// Cost of the rules that run once per person in batch work (name folding on a million rows,
// e-mail checks in the consistency report, formatting in listings).
#include <benchmark/benchmark.h>

#include <QTimeZone>

#include "ground/text_rules/text_rules.h"

using namespace text_rules;

// Times Remove_Acentos on a name whose accented letters are precomposed, one code point each (Ç,
// Ã, Á, Ü).
static void BM_RemoveAcentos_Composed(benchmark::State& state) {
    const QString name = QStringLiteral("MARIA DA CONCEIÇÃO D'ÁVILA MÜLLER");
    for (auto _ : state) benchmark::DoNotOptimize(Remove_Acentos(name));
}
BENCHMARK(BM_RemoveAcentos_Composed);

// The same kind of name with no accented letter, so the gap from the composed case shows what
// accents add to the cost.
static void BM_RemoveAcentos_Ascii(benchmark::State& state) {
    const QString name = QStringLiteral("JOSE CARLOS DOS SANTOS OLIVEIRA");
    for (auto _ : state) benchmark::DoNotOptimize(Remove_Acentos(name));
}
BENCHMARK(BM_RemoveAcentos_Ascii);

// The same name after canonical decomposition (NFD): each accented letter arrives as a base letter
// followed by a combining mark.
static void BM_RemoveAcentos_Decomposed(benchmark::State& state) {
    const QString name = QStringLiteral("MARIA DA CONCEIÇÃO D'ÁVILA MÜLLER")
                             .normalized(QString::NormalizationForm_D);
    for (auto _ : state) benchmark::DoNotOptimize(Remove_Acentos(name));
}
BENCHMARK(BM_RemoveAcentos_Decomposed);

static void BM_EmailValido(benchmark::State& state) {
    const QString email = QStringLiteral("maria.conceicao_2003@exemplo-empresa.com.br");
    for (auto _ : state) benchmark::DoNotOptimize(Email_Valido(email));
}
BENCHMARK(BM_EmailValido);

static void BM_DataValida(benchmark::State& state) {
    // The text is built anew on each iteration, so the timing includes its construction and every
    // call sees the same input.
    for (auto _ : state) {
        QString t = QStringLiteral("12/05/03");
        benchmark::DoNotOptimize(Data_Valida(t));
    }
}
BENCHMARK(BM_DataValida);

static void BM_TextoFormatado_Number(benchmark::State& state) {
    // An integer formatted against a pattern of five zeros.
    const QVariant v(4217);
    const QString pattern = QStringLiteral("00000");
    for (auto _ : state) benchmark::DoNotOptimize(Texto_Formatado(v, pattern));
}
BENCHMARK(BM_TextoFormatado_Number);

static void BM_TextoCampo_Date(benchmark::State& state) {
    // The date-time carries an explicit UTC zone, so the value measured is the same on every
    // machine that runs it.
    const QVariant v(QDateTime(QDate(2003, 5, 12), QTime(10, 0), QTimeZone::utc()));
    for (auto _ : state) benchmark::DoNotOptimize(Texto_Campo(v));
}
BENCHMARK(BM_TextoCampo_Date);

BENCHMARK_MAIN();
