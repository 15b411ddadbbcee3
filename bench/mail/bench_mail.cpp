// 10,000 people with packet size 1, each a personalised message, to an SMTP server on
// loopback (aiosmtpd in its own process, recording every envelope): the whole run, from the
// clone of the selection to the last message accepted, over one connection.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "mail/bulk_mail.h"
#include "mail/smtp_sender.h"
#include "mail/tests/mail_fixture.h"

namespace {

constexpr int kPeople = 10000;

mail_test::Registry& registry() {
    static mail_test::Registry* reg = [] {
        QList<mail_test::Person> people;
        people.reserve(kPeople);
        for (int i = 1; i <= kPeople; ++i)
            people.append({QStringLiteral("Pessoa Número %1").arg(i),
                           QStringLiteral("pessoa%1@exemplo.com.br").arg(i),
                           QStringLiteral(",cidade='Recife'")});
        return new mail_test::Registry(people);
    }();
    return *reg;
}

class Counter : public mail::RunObserver {
  public:
    int sent_ = 0;
    void sent(int count) override { sent_ = count; }
};

void runOnce(benchmark::State& state, const QStringList& sinkOptions) {
    mail_test::Registry& reg = registry();
    mail::Job job;
    job.subject = QStringLiteral("Convite para ||nome||");
    job.body = QStringLiteral("Olá ||nome||,\n\nA assembleia de ||cidade|| será no sábado.\n");
    job.packetSize = 1;
    int sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto sink = std::make_unique<mail_test::SmtpSink>(sinkOptions);
        const mail::Account account = sink->account();
        state.ResumeTiming();
        Counter c;
        mail::SmtpSender sender(account, QString());
        mail::SmtpOutbox outbox(sender, account, QString(), [] { return QDateTime(); });
        const mail::RunResult r = mail::sendToSelection(*reg.selection, job, outbox, c);
        if (r.error) state.SkipWithError(qPrintable(*r.error));
        sent = r.sent;
        state.PauseTiming();
        if (int(sink->envelopes().size()) != kPeople) state.SkipWithError("server missed messages");
        sink.reset();
        state.ResumeTiming();
    }
    state.counters["messages"] = sent;
    state.counters["messages_per_s"] =
        benchmark::Counter(double(sent) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The server keeps envelopes only: what the client side can do.
void BM_TenThousandPacketsOfOne(benchmark::State& state) {
    runOnce(state, {QStringLiteral("--no-files")});
}
// The server also writes every message to a file of its own.
void BM_TenThousandPacketsOfOne_ServerStoring(benchmark::State& state) {
    runOnce(state, {QStringLiteral("--no-parse")});
}

}  // namespace

BENCHMARK(BM_TenThousandPacketsOfOne)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TenThousandPacketsOfOne_ServerStoring)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
