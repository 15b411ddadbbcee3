// 10,000 people with packet size 1, each a personalised message, to an SMTP server on
// loopback: the whole run as the window makes it, from the walk of the selection to the last
// message accepted, with the run kept on disk (its plan, a line per message). The server is
// aiosmtpd in its own process (mail/tests/smtp_sink.py), or a real MTA (Exim) when
// TELMORA_BENCH_SMTP_PORT names the port of one on loopback (bench/mail/exim.sh starts it).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <tuple>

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

mail::Job job() {
    mail::Job j;
    j.subject = QStringLiteral("Convite para ||nome||");
    j.body = QStringLiteral("Olá ||nome||,\n\nA assembleia de ||cidade|| será no sábado.\n");
    j.packetSize = 1;
    return j;
}

// One run to account; returns the messages sent and the connections opened.
std::pair<int, int> sendAll(benchmark::State& state, const mail::Account& account) {
    mail_test::Registry& reg = registry();
    QTemporaryDir folder;
    Counter c;
    mail::SmtpSender sender(account, QString());
    mail::SmtpOutbox outbox(sender, account, QString(), [] { return QDateTime(); });
    std::optional<mail::RunPlan> plan = mail::planRun(*reg.selection, job(), c);
    mail::MailRun run(std::move(*plan), folder.path());
    const mail::RunResult r = mail::sendRun(run, outbox, c);
    if (r.error) state.SkipWithError(qPrintable(*r.error));
    return {r.sent, sender.connectionsOpened()};
}

void report(benchmark::State& state, int sent, int connections) {
    state.counters["messages"] = sent;
    state.counters["connections"] = connections;
    state.counters["messages_per_s"] =
        benchmark::Counter(double(sent) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void runOnce(benchmark::State& state, const QStringList& sinkOptions) {
    int sent = 0, connections = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto sink = std::make_unique<mail_test::SmtpSink>(sinkOptions);
        const mail::Account account = sink->account();
        state.ResumeTiming();
        std::tie(sent, connections) = sendAll(state, account);
        state.PauseTiming();
        if (int(sink->envelopes().size()) != kPeople) state.SkipWithError("server missed messages");
        sink.reset();
        state.ResumeTiming();
    }
    report(state, sent, connections);
}

// The server keeps envelopes only: what the client side can do.
void BM_TenThousandPacketsOfOne(benchmark::State& state) {
    runOnce(state, {QStringLiteral("--no-files")});
}
// The server also writes every message to a file of its own.
void BM_TenThousandPacketsOfOne_ServerStoring(benchmark::State& state) {
    runOnce(state, {QStringLiteral("--no-parse")});
}
// The server allows 100 messages per connection, as real ones limit them: 100 connections.
void BM_TenThousand_100PerConnection(benchmark::State& state) {
    runOnce(state, {QStringLiteral("--no-files"), QStringLiteral("--max-per-connection"),
                    QStringLiteral("100")});
}
// A real MTA on loopback (Exim, smtp_accept_max_per_connection = 100), when one runs.
void BM_TenThousand_100PerConnection_Exim(benchmark::State& state) {
    const int port = qEnvironmentVariableIntValue("TELMORA_BENCH_SMTP_PORT");
    if (port <= 0) {
        state.SkipWithError("no MTA: start one with bench/mail/exim.sh");
        for (auto _ : state) {
        }
        return;
    }
    mail::Account account;
    account.server = QStringLiteral("127.0.0.1");
    account.port = port;
    account.security = mail::Security::None;
    account.senderEmail = QStringLiteral("secretaria@clube.org.br");
    int sent = 0, connections = 0;
    for (auto _ : state) std::tie(sent, connections) = sendAll(state, account);
    report(state, sent, connections);
}

}  // namespace

BENCHMARK(BM_TenThousandPacketsOfOne)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TenThousandPacketsOfOne_ServerStoring)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_TenThousand_100PerConnection)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TenThousand_100PerConnection_Exim)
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
