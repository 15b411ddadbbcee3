#pragma once
// The photos of a registry on a server, kept in the database itself (the engine's own table
// telmora_fotos: the person's number, the photo's number, the image's type and its bytes as
// given), so that every desk shows them; each desk keeps copies in its own photo folder. A file
// registry keeps its photos as files beside it and has no store. Failures are db::Error in
// Portuguese.
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace db {

class Backend;
class Database;

struct StoredPhoto {
    qint64 person = 0;
    int photo = 0;
    QString type;  // "JPEG", "BMP", "GIF", "PNG", or empty when unknown
    QByteArray bytes;
};

class PhotoStore {
  public:
    // The store of the database; null for a file, or a server database without the table (a
    // login that could not make it).
    static std::shared_ptr<PhotoStore> of(Database& db);

    // The MD5 of the photo's bytes (hex), empty when the server has no such photo: tells a desk
    // whether its copy is the server's without carrying the bytes.
    QByteArray digest(qint64 person, int photo);
    std::optional<StoredPhoto> read(qint64 person, int photo);
    // The photo numbers of a person, ascending.
    QList<int> photosOf(qint64 person);
    // Every (person, photo) stored, in order.
    QList<std::pair<qint64, int>> all();
    // Writes a photo (replacing one of the same numbers), in one statement; false, writing
    // nothing, when the registry has no person of that number (deleted meanwhile).
    bool write(const StoredPhoto& photo);
    void remove(qint64 person, int photo);
    void removePerson(qint64 person);

    explicit PhotoStore(std::weak_ptr<Backend> backend) : backend_(std::move(backend)) {}

  private:
    std::weak_ptr<Backend> backend_;
};

}  // namespace db
