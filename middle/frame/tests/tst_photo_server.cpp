// A photo folder whose photos a server registry keeps (TELMORA_PG_ADDRESS, from
// scripts/pg-cluster.sh; skipped without one): the photos a desk had before are sent once, what
// is written or deleted here is written or deleted there, and a copy follows the server's.
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "db/engine.h"
#include "db/feedback.h"
#include "db/photos.h"
#include "db/schema.h"
#include "middle/frame/photo_files.h"

namespace {

struct Quiet : db::Feedback {
    void message(const QString& text) override { qWarning("%s", qPrintable(text)); }
};

QString newRegistry() {
    const QString address =
        qEnvironmentVariable("TELMORA_PG_ADDRESS") +
        QStringLiteral("/fotos_%1").arg(QRandomGenerator::global()->bounded(1000000));
    Quiet quiet;
    if (!db::Cria_Banco(address, {}, quiet)) qFatal("no registry made on the server");
    return address;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write");
}

// Bytes no text would survive: zeros, every byte value, a GIF's head.
QByteArray oddBytes(int seed) {
    QByteArray b("GIF89a");
    for (int i = 0; i < 3000; ++i) b.append(char((i * 7 + seed) % 256));
    b.append('\0');
    return b;
}

}  // namespace

class TstPhotoServer : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        if (qEnvironmentVariable("TELMORA_PG_ADDRESS").isEmpty())
            QSKIP("needs a server: TELMORA_PG_ADDRESS (scripts/pg-cluster.sh)");
    }

    void photosFollowTheServer() {
        const QString address = newRegistry();
        auto d = db::Database::open(address);
        d->execute(QStringLiteral(
            "insert into CLIENTES (numero,nome,nome_sem_acento,sel,status) values "
            "(12,'ANA','ANA','N',''),(13,'BIA','BIA','N',''),(14,'CAIO','CAIO','N','')"));
        auto store = db::PhotoStore::of(*d);
        QVERIFY(store);
        QTemporaryDir deskA, deskB;
        // Desk A took two photos before the server kept them; one is no photo's name.
        writeAll(frame::Caminho_Foto(deskA.path(), 12, 1), oddBytes(1));
        writeAll(frame::Caminho_Foto(deskA.path(), 12, 100), oddBytes(2));
        writeAll(deskA.filePath(QStringLiteral("notas.txt")), "x");
        frame::sharePhotoFolder(deskA.path(), store);
        QCOMPARE(store->photosOf(12), (QList<int>{1, 100}));
        QCOMPARE(store->read(12, 100)->bytes, oddBytes(2));
        QCOMPARE(store->read(12, 1)->type, QStringLiteral("GIF"));
        QCOMPARE(store->all().size(), 2);

        // Desk B, its folder empty, lists and reads them as the server has them.
        frame::sharePhotoFolder(deskB.path(), store);
        QCOMPARE(frame::personPhotoFiles(deskB.path(), 12).size(), 2);
        QCOMPARE(readAll(frame::Caminho_Foto(deskB.path(), 12, 1)), oddBytes(1));

        // Rewritten at A: B's copy follows when read; deleted at A: B's copy goes.
        const QString atA = frame::Caminho_Foto(deskA.path(), 12, 1);
        const QString atB = frame::Caminho_Foto(deskB.path(), 12, 1);
        writeAll(deskA.filePath(QStringLiteral("novo.gif")), oddBytes(3));
        QVERIFY(frame::copyPhoto(deskA.filePath(QStringLiteral("novo.gif")), atA));
        QVERIFY(frame::refreshPhoto(atB));
        QCOMPARE(readAll(atB), oddBytes(3));
        QVERIFY(frame::deletePhoto(atA));
        QVERIFY(!QFileInfo::exists(atA));
        QVERIFY(store->digest(12, 1).isEmpty());
        QVERIFY(frame::refreshPhoto(atB));
        QVERIFY(!QFileInfo::exists(atB));

        // A person's photos deleted at B: gone from the server.
        QVERIFY(frame::deletePersonPhotos(deskB.path(), 12).isEmpty());
        QVERIFY(store->photosOf(12).isEmpty());

        // Shared again (the registry opened anew): what was known there and deleted since goes,
        // what was taken here while the server did not answer is sent.
        writeAll(frame::Caminho_Foto(deskB.path(), 13, 1), oddBytes(4));
        QVERIFY(frame::writePhoto(frame::Caminho_Foto(deskB.path(), 13, 2),
                                  QImage(3, 3, QImage::Format_RGB32), "BMP"));
        frame::sharePhotoFolder(deskB.path(), nullptr);
        writeAll(frame::Caminho_Foto(deskB.path(), 13, 3), oddBytes(6));
        store->remove(13, 2);
        frame::sharePhotoFolder(deskB.path(), store);
        QCOMPARE(store->photosOf(13), (QList<int>{1, 3}));
        QCOMPARE(frame::personPhotoFiles(deskB.path(), 13),
                 (QStringList{frame::Caminho_Foto(deskB.path(), 13, 1),
                              frame::Caminho_Foto(deskB.path(), 13, 3)}));

        // A photo of a person deleted meanwhile is not kept in the server.
        d->execute(QStringLiteral("delete from CLIENTES where numero = 13"));
        QVERIFY(store->photosOf(13).isEmpty());
        QString why;
        writeAll(deskB.filePath(QStringLiteral("outra.gif")), oddBytes(7));
        QVERIFY(!frame::copyPhoto(deskB.filePath(QStringLiteral("outra.gif")),
                                  frame::Caminho_Foto(deskB.path(), 13, 4), &why));
        QVERIFY2(why.contains(QStringLiteral("não existe mais")), qPrintable(why));

        // Unshared, the folder is a plain folder again.
        frame::sharePhotoFolder(deskA.path(), nullptr);
        frame::sharePhotoFolder(deskB.path(), nullptr);
        writeAll(frame::Caminho_Foto(deskA.path(), 14, 1), oddBytes(5));
        QCOMPARE(frame::personPhotoFiles(deskA.path(), 14).size(), 1);
        QVERIFY(store->photosOf(14).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstPhotoServer)
#include "tst_photo_server.moc"
