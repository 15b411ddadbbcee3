// telmora-db copiar carries the photos with the people (TELMORA_PG_ADDRESS, from
// scripts/pg-cluster.sh; skipped without one): a file registry's photo folder into the server
// and the server's photos back into the folder beside a new file, every photo byte for byte; a
// photo file of nobody is said and left out.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "db/engine.h"
#include "db/feedback.h"
#include "db/photos.h"
#include "db/schema.h"
#include "middle/frame/frame.h"
#include "middle/frame/photo_files.h"

namespace {

struct Run {
    int code;
    QString out, err;
};
Run tool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(TELMORA_DB_BIN), args);
    p.waitForFinished(300000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

struct Quiet : db::Feedback {
    void message(const QString& text) override { qWarning("%s", qPrintable(text)); }
};

void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write");
}
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Bytes of every value, zeros and line ends among them, behind an image's head.
QByteArray photoBytes(const char* head, int seed, int size) {
    QByteArray b(head);
    for (int i = 0; i < size; ++i) b.append(char((i * 31 + seed) % 256));
    return b;
}

}  // namespace

class TstCopiarFotos : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        if (qEnvironmentVariable("TELMORA_PG_ADDRESS").isEmpty())
            QSKIP("needs a server: TELMORA_PG_ADDRESS (scripts/pg-cluster.sh)");
    }

    void photosGoBothWays() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("clube.dbk"));
        Quiet quiet;
        QVERIFY(db::Cria_Banco(file, {}, quiet));
        {
            auto d = db::Database::open(file);
            d->execute(QStringLiteral(
                "insert into CLIENTES (numero,nome,nome_sem_acento,sel,status) values "
                "(1,'ANA','ANA','N',''),(2,'BIA','BIA','N',''),(123456,'CAIO','CAIO','N','')"));
        }
        const QString folder = frame::Pasta_Imagens(file);
        const QHash<QString, QByteArray> photos = {
            {frame::Caminho_Foto(folder, 1, 1), photoBytes("\xFF\xD8\xFF", 1, 50000)},
            {frame::Caminho_Foto(folder, 1, 3), photoBytes("BM", 2, 20000)},
            {frame::Caminho_Foto(folder, 2, 100), photoBytes("GIF89a", 3, 7000)},
            {frame::Caminho_Foto(folder, 123456, 1), photoBytes("\x89PNG\r\n\x1A\n", 4, 900)},
        };
        for (auto it = photos.cbegin(); it != photos.cend(); ++it) writeAll(it.key(), it.value());
        writeAll(frame::Caminho_Foto(folder, 77, 1), photoBytes("BM", 5, 10));  // nobody's

        const QString server =
            qEnvironmentVariable("TELMORA_PG_ADDRESS") +
            QStringLiteral("/copia_fotos_%1").arg(QRandomGenerator::global()->bounded(1000000));
        const Run there = tool({QStringLiteral("copiar"), file, server});
        QVERIFY2(there.code == 0, qPrintable(there.err));
        QVERIFY2(there.out.contains(QLatin1String("fotos\t4\t4")), qPrintable(there.out));
        QVERIFY2(there.err.contains(QLatin1String("00077P01.jpg")), qPrintable(there.err));
        {
            auto d = db::Database::open(server);
            auto store = db::PhotoStore::of(*d);
            QVERIFY(store);
            QCOMPARE(store->all().size(), 4);
            QCOMPARE(store->read(1, 1)->bytes, photos[frame::Caminho_Foto(folder, 1, 1)]);
            QCOMPARE(store->read(2, 100)->type, QStringLiteral("GIF"));
        }

        // And back into a new file: its folder holds the same photos, byte for byte.
        const QString back = dir.filePath(QStringLiteral("volta.dbk"));
        const Run again = tool({QStringLiteral("copiar"), server, back});
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QVERIFY2(again.out.contains(QLatin1String("fotos\t4\t4")), qPrintable(again.out));
        const QString backFolder = frame::Pasta_Imagens(back);
        for (auto it = photos.cbegin(); it != photos.cend(); ++it)
            QCOMPARE(readAll(backFolder + QLatin1Char('/') + QFileInfo(it.key()).fileName()),
                     it.value());
        QCOMPARE(QDir(backFolder).entryList(QDir::Files).size(), 4);
    }
};

QTEST_GUILESS_MAIN(TstCopiarFotos)
#include "tst_copiar_fotos.moc"
