#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTimeZone>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "db/address.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/journal.h"
#include "db/recordset.h"
#include "db/statement.h"
#include "ground/text_rules/text_rules.h"
#include "middle/frame/frame.h"
#include "middle/frame/photo_files.h"
#include "permuto/registry.h"
#include "permuto/vcard.h"

namespace permuto {

// ---- Import ---------------------------------------------------------------------------------

namespace {

// A database's path as the photo folders need it: a file named without its folder is in the
// working folder.
QString comPasta(const QString& databasePath) {
    return db::isServerAddress(databasePath) ? databasePath
                                             : QFileInfo(databasePath).absoluteFilePath();
}

}  // namespace

QString pastaFotos(const QString& databasePath) {
    if (db::isServerAddress(databasePath)) return frame::Pasta_Imagens(databasePath);
    const QString path = comPasta(databasePath);
    return frame::Pasta_De(path) + QStringLiteral("/imagens/") + frame::Nome_Base(path) + u'/';
}

namespace {

// Stores a card's photo for a person (see OpcoesImportacao::fotos); false with the reason.
bool gravaFoto(const QString& folder, qint64 numero, const QByteArray& bytes, bool novo,
               QString& erro) {
    if (frame::detectImageFormat(bytes.left(16)).isEmpty() || QImage::fromData(bytes).isNull()) {
        erro = QStringLiteral("a foto do cartão não é uma imagem que se possa ler");
        return false;
    }
    int photo = 1;
    if (!novo) {
        for (const QString& file : frame::personPhotoFiles(folder, numero)) {
            QFile f(file);
            if (f.size() == bytes.size() && f.open(QIODevice::ReadOnly) && f.readAll() == bytes)
                return true;  // already there
        }
        while (QFileInfo::exists(frame::Caminho_Foto(folder, numero, photo))) ++photo;
    }
    // Through a file beside it, then the safe copy every photo goes through.
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral("permuto-XXXXXX.tmp")));
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush()) {
        erro = QStringLiteral("não foi possível gravar a foto: ") + temp.errorString();
        return false;
    }
    temp.close();
    return frame::copyPhoto(temp.fileName(), frame::Caminho_Foto(folder, numero, photo), &erro);
}

}  // namespace

namespace {

// A key (an e-mail, a folded name, a registration number) as the index keeps it.
quint64 hashChave(const QString& key) {
    if (key.isEmpty()) return 0;
    const quint64 h = qHash(QStringView(key), size_t(0x9E3779B97F4A7C15ULL));
    return h ? h : 1;
}

// Keys kept as 64-bit hashes, each with the number of its person (or only the hash): 12 bytes a
// key (8) in a table at most four fifths full, where the texts in a hash of strings took some
// hundred. Two texts share a hash about once in 10^19 pairs: for a file of ten million people,
// about one chance in 300,000 that one row is taken for another.
class Chaves {
  public:
    explicit Chaves(bool numeros = true) : numeros_(numeros) {}
    void reserve(size_t n) {
        if (n * 5 > h_.size() * 4) rehash(n * 5 / 4 + 64);
    }
    // The number of the person of a key; 0 when none (1 when only hashes are kept).
    qint64 find(quint64 h) const {
        if (!h || h_.empty()) return 0;
        for (size_t i = slot(h);;) {
            const quint64 x = h_[i];
            if (x == 0) return 0;
            if (x == h) return numeros_ ? n_[i] : 1;
            if (++i == h_.size()) i = 0;
        }
    }
    // Keeps the first number given for a key.
    void insert(quint64 h, qint64 n) {
        if (!h) return;
        if ((count_ + 1) * 5 > h_.size() * 4) rehash(h_.size() + h_.size() / 2 + 64);
        put(h, n);
    }

  private:
    size_t slot(quint64 h) const { return size_t((unsigned __int128)h * h_.size() >> 64); }
    void put(quint64 h, qint64 n) {
        for (size_t i = slot(h);;) {
            if (h_[i] == 0) {
                h_[i] = h;
                if (numeros_) n_[i] = qint32(n);
                ++count_;
                return;
            }
            if (h_[i] == h) return;
            if (++i == h_.size()) i = 0;
        }
    }
    void rehash(size_t capacity) {
        std::vector<quint64> oldH;
        std::vector<qint32> oldN;
        oldH.swap(h_);
        oldN.swap(n_);
        h_.assign(capacity, 0);
        if (numeros_) n_.assign(capacity, 0);
        count_ = 0;
        for (size_t i = 0; i < oldH.size(); ++i)
            if (oldH[i]) put(oldH[i], numeros_ ? oldN[i] : 0);
    }
    std::vector<quint64> h_;
    std::vector<qint32> n_;
    size_t count_ = 0;
    bool numeros_;
};

}  // namespace

// The people already in the database, by e-mail, folded name and registration number, and the
// groups by folded name.
struct Existentes::Dados {
    Chaves email, nome, matricula;
    QHash<QString, int> grupos;
    QSet<int> numerosGrupo;
    int maxGrupo = 0;
    int grupoPadrao = 0;
    qint64 pessoas = 0;
};

Existentes::Existentes(db::Database& db, db::WorkObserver* observer) {
    auto d = std::make_shared<Dados>();
    // Read in blocks of 50,000 numbers, each block one statement under one lock that gives one
    // text: each person as number, registration number, e-mail and name joined by U+001F, the
    // people joined by U+001E (see exporta). A block that does not split so exactly (a value
    // holding a separator) is read again a person a row.
    const std::vector<qint64> numbers = exportNumbers(db, QString());
    d->email.reserve(numbers.size());
    d->nome.reserve(numbers.size());
    const QString where = QStringLiteral(" from CLIENTES where numero >= %1 and numero < %2");
    const QString selectBlock =
        QStringLiteral(
            "select group_concat(l, char(30)) as b from (select numero & char(31) & "
            "(nz(matricula,'') & char(31)) & (nz(email,'') & char(31) & nz(nome,'')) "
            "as l") +
        where + QStringLiteral(")");
    const QString selectRows =
        QStringLiteral("select numero, nome, email, matricula, 0 as k") + where;
    auto add = [&](qint64 n, QStringView nome, QStringView email, QStringView matricula) {
        d->email.insert(hashChave(chaveEmail(email.toString())), n);
        d->nome.insert(hashChave(chaveNome(nome.toString())), n);
        d->matricula.insert(hashChave(matricula.trimmed().toString()), n);
        ++d->pessoas;
    };
    if (observer) observer->progress(0, qint64(numbers.size()));
    for (size_t first = 0; first < numbers.size();) {
        if (observer && first > 0) {
            observer->progress(qint64(first), qint64(numbers.size()));
            if (observer->cancelRequested()) {
                cancelado_ = true;
                break;
            }
        }
        size_t end = std::min(numbers.size(), first + 50000);
        while (end < numbers.size() && numbers[end] == numbers[end - 1]) ++end;
        const qint64 to = end < numbers.size() ? numbers[end] : numbers.back() + 1;
        QString block;
        {
            db::Transaction reading(db);
            auto rs = db.openRecordset(selectBlock.arg(numbers[first]).arg(to),
                                       db::RecordsetType::Snapshot);
            if (!rs->eof()) block = rs->value(0).toString();
        }
        struct Row {
            qint64 n;
            QStringView matricula, email, nome;
        };
        std::vector<Row> rows;
        rows.reserve(end - first);
        bool exact = true;
        const QStringView all(block);
        for (qsizetype at = 0; exact && at < all.size();) {
            qsizetype next = all.indexOf(QChar(0x1E), at);
            if (next < 0) next = all.size();
            const QStringView one = all.mid(at, next - at);
            at = next + 1;
            const qsizetype a = one.indexOf(QChar(0x1F));
            const qsizetype b = a < 0 ? -1 : one.indexOf(QChar(0x1F), a + 1);
            const qsizetype c = b < 0 ? -1 : one.indexOf(QChar(0x1F), b + 1);
            bool ok = false;
            const qint64 n = a > 0 ? one.left(a).toLongLong(&ok) : 0;
            if (!ok || c < 0 || one.indexOf(QChar(0x1F), c + 1) >= 0) {
                exact = false;
                break;
            }
            rows.push_back(
                {n, one.mid(a + 1, b - a - 1), one.mid(b + 1, c - b - 1), one.mid(c + 1)});
        }
        if (exact && rows.size() == end - first) {
            for (const Row& r : rows) add(r.n, r.nome, r.email, r.matricula);
        } else {
            std::unique_ptr<db::Recordset> rs;
            {
                db::Transaction reading(db);
                rs = db.openRecordset(selectRows.arg(numbers[first]).arg(to),
                                      db::RecordsetType::Snapshot);
            }
            for (; !rs->eof(); rs->moveNext())
                add(rs->value(0).toLongLong(), rs->value(1).toString(), rs->value(2).toString(),
                    rs->value(3).toString());
        }
        first = end;
    }
    auto gs = db.openRecordset(QStringLiteral("select numero, nome, situacao from GRUPOS"),
                               db::RecordsetType::Snapshot);
    while (!gs->eof()) {
        const int n = gs->value(0).toInt();
        const QString key = chaveNome(gs->value(1).toString());
        // A group in use wins over a disabled one of the same name.
        if (!d->grupos.contains(key) || gs->value(2).toString() != u"d") d->grupos.insert(key, n);
        d->maxGrupo = std::max(d->maxGrupo, n);
        d->numerosGrupo.insert(n);
        gs->moveNext();
    }
    const db::DbParameters par = db::loadParameters(db);
    if (d->numerosGrupo.contains(par.grupo)) d->grupoPadrao = par.grupo;
    d_ = std::move(d);
}

qint64 Existentes::pessoas() const {
    return d_->pessoas;
}

namespace {

// The stored people (read once, shared) and the rows an import or preview adds on top of them,
// so a file's own repeats count too. What is not needed is not kept: an import that adds every
// row whatever it repeats keeps no row's e-mail or name, so its memory does not grow with the
// file; registration numbers are kept only when one may not repeat.
class Indice {
  public:
    Indice(const Existentes& base, bool pessoas, bool matriculas, bool numeros)
        : base_(base.dados()),
          email_(numeros),
          nome_(numeros),
          matricula_(numeros),
          pessoas_(pessoas),
          matriculas_(matriculas),
          maxGrupo_(base_.maxGrupo) {}
    void add(qint64 n, const QString& nome, const QString& email, const QString& matricula) {
        if (pessoas_) {
            const quint64 e = hashChave(chaveEmail(email));
            if (!base_.email.find(e)) email_.insert(e, n);
            const quint64 k = hashChave(chaveNome(nome));
            if (!base_.nome.find(k)) nome_.insert(k, n);
        }
        if (matriculas_) {
            const quint64 m = hashChave(matricula.trimmed());
            if (!base_.matricula.find(m)) matricula_.insert(m, n);
        }
    }
    // The person a record repeats: same e-mail first, then same folded name; 0 for none.
    qint64 find(const Pessoa& p) const {
        if (!pessoas_) return 0;
        if (const quint64 e = hashChave(chaveEmail(p[cEmail])))
            if (const qint64 n = lookup(base_.email, email_, e)) return n;
        return lookup(base_.nome, nome_, hashChave(chaveNome(p[cNome])));
    }
    qint64 matricula(const QString& m) const {
        return lookup(base_.matricula, matricula_, hashChave(m.trimmed()));
    }
    int grupo(const QString& name) const {
        const QString k = chaveNome(name);
        if (auto it = gruposNovos_.constFind(k); it != gruposNovos_.cend()) return it.value();
        return base_.grupos.value(k, 0);
    }
    // A number for a new group; 0 when the 16-bit numbers of groups are all taken.
    int novoGrupo(const QString& name) {
        if (maxGrupo_ >= std::numeric_limits<qint16>::max()) return 0;
        const int n = ++maxGrupo_;
        gruposNovos_.insert(chaveNome(name), n);
        return n;
    }
    int grupoPadrao() const { return base_.grupoPadrao; }
    // Room for the keys of so many rows at once: no growing (and no copy while growing).
    void reserve(qint64 rows) {
        if (pessoas_) email_.reserve(size_t(rows)), nome_.reserve(size_t(rows));
        if (matriculas_) matricula_.reserve(size_t(rows));
    }

  private:
    static qint64 lookup(const Chaves& a, const Chaves& b, quint64 k) {
        if (!k) return 0;
        if (const qint64 n = a.find(k)) return n;
        return b.find(k);
    }
    const Existentes::Dados& base_;
    Chaves email_, nome_, matricula_;
    bool pessoas_, matriculas_;
    QHash<QString, int> gruposNovos_;
    int maxGrupo_ = 0;
};

enum class Acao { Recusar, Incluir, Atualizar, Pular };

struct Decisao {
    Acao acao = Acao::Recusar;
    qint64 alvo = 0;  // the person updated
    QString motivo;
    Preparada prep;
};

void deixaDeFora(Preparada& prep, const QString& piece) {
    if (!prep.deixado.isEmpty()) prep.deixado += QStringLiteral("; ");
    prep.deixado += piece;
}

Decisao decide(const Registro& r, const Indice& indice, const OpcoesImportacao& o) {
    Decisao d;
    if (auto why = prepara(r.pessoa, o.hoje, d.prep)) {
        d.motivo = *why;
        return d;
    }
    const qint64 existing = indice.find(d.prep.p);
    if (existing && o.duplicados == Duplicados::Pular) {
        d.acao = Acao::Pular;
        d.alvo = existing;
        return d;
    }
    d.acao = existing && o.duplicados == Duplicados::Atualizar ? Acao::Atualizar : Acao::Incluir;
    d.alvo = d.acao == Acao::Atualizar ? existing : 0;
    if (d.acao == Acao::Atualizar) {
        // Only what the file gives is written over the stored person.
        prepara(r.pessoa, o.hoje, d.prep, false);
    }
    const QString m = d.prep.p[cMatricula];
    if (!o.repetirMatricula && !m.isEmpty()) {
        const qint64 owner = indice.matricula(m);
        if (owner && owner != d.alvo) {
            d.prep.p[cMatricula].clear();
            deixaDeFora(d.prep, QStringLiteral("Matrícula: %1 (já é de outra pessoa)").arg(m));
        }
    }
    return d;
}

QDateTime storedDay(const QDate& d) {
    return QDateTime(d, QTime(0, 0), Qt::UTC);
}

// Where the rows of a preview or an import come from: a file read a block at a time, or a list.
using Produtor = std::function<Leitura(const std::function<bool(Registro&&)>& take, qint64* bytes)>;

Produtor daFonte(const Fonte& fonte) {
    return [&fonte](const std::function<bool(Registro &&)>& take, qint64* bytes) {
        return percorre(fonte, take, bytes);
    };
}

Produtor daLista(const QList<Registro>& rows) {
    return [&rows](const std::function<bool(Registro &&)>& take, qint64* bytes) {
        for (const Registro& r : rows) {
            if (bytes) ++*bytes;
            if (!take(Registro(r))) break;
        }
        return Leitura{};
    };
}

Previa previaDe(const Existentes& existentes, const Produtor& produz, const Fonte& fonte,
                qint64 size, const OpcoesImportacao& o, db::WorkObserver* observer);
// The cursors that add people and their group links. They keep the ids of what they added:
// opened again for each chunk, so that they hold a chunk's, not the file's.
class NewRows {
  public:
    explicit NewRows(db::Database& db) : db_(db) {
        open();
        for (int c = 0; c < kCampoCount; ++c) fieldOf_[c] = people_->fieldIndex(columnName(c));
        fSem_ = people_->fieldIndex(QStringLiteral("nome_sem_acento"));
        fDominio_ = people_->fieldIndex(QStringLiteral("dominio"));
        lCliente_ = links_->fieldIndex(QStringLiteral("numero_cliente"));
        lGrupo_ = links_->fieldIndex(QStringLiteral("numero_grupo"));
    }
    void open() {
        links_.reset();
        people_.reset();
        people_ = db_.openRecordset(QStringLiteral("select * from CLIENTES where numero=-1"),
                                    db::RecordsetType::Dynaset);
        links_ = db_.openRecordset(
            QStringLiteral("select * from CLIENTES_GRUPOS where numero_cliente=-1"),
            db::RecordsetType::Dynaset);
    }
    void addPerson(qint64 numero, const Preparada& prep) {
        const Pessoa& p = prep.p;
        people_->addNew();
        for (int c = 0; c < kCampoCount; ++c) {
            if (fieldOf_[c] < 0) continue;
            if (c == cNumero) {
                people_->setValue(fieldOf_[c], QVariant(int(numero)));
            } else if (isDate(c)) {
                const auto& day = c == cDtNascimento ? prep.nascimento
                                  : c == cDtAdesao   ? prep.adesao
                                                     : prep.cadastro;
                if (day) people_->setValue(fieldOf_[c], storedDay(*day));
            } else {
                people_->setValue(fieldOf_[c], p[c]);
            }
        }
        people_->setValue(fSem_, prep.nomeSemAcento);
        people_->setValue(fDominio_, prep.dominio);
        people_->update();
    }
    void addLink(qint64 numero, int grupo) {
        links_->addNew();
        links_->setValue(lCliente_, QVariant(numero).toInt());
        links_->setValue(lGrupo_, grupo);
        links_->update();
    }

  private:
    db::Database& db_;
    std::unique_ptr<db::Recordset> people_, links_;
    int fieldOf_[kCampoCount];
    int fSem_ = -1, fDominio_ = -1, lCliente_ = -1, lGrupo_ = -1;
};

// The statement that updates a person already there with what the file brings: the columns it
// fills (never the number nor the registration date), the derived columns with them; the texts
// bound in order.
struct Update {
    QString sql;
    QList<QVariant> values;
};
Update updateStatement(const Preparada& prep, qint64 alvo) {
    const Pessoa& p = prep.p;
    Update u;
    QStringList sets;
    auto bound = [&](const QString& column, const QString& value) {
        u.values << value;
        sets << column + QStringLiteral("=?") + QString::number(u.values.size());
    };
    for (int c = 0; c < kCampoCount; ++c) {
        if (c == cNumero || c == cDtCadastro || p[c].isEmpty()) continue;
        if (isDate(c)) {
            const auto& day = c == cDtNascimento ? prep.nascimento : prep.adesao;
            if (day)
                sets << columnName(c) + QStringLiteral("=#") +
                            day->toString(QStringLiteral("MM/dd/yyyy")) + u'#';
        } else {
            bound(columnName(c), p[c]);
        }
    }
    bound(QStringLiteral("nome_sem_acento"), prep.nomeSemAcento);
    if (!p[cEmail].isEmpty()) bound(QStringLiteral("dominio"), prep.dominio);
    u.values << alvo;
    u.sql = QStringLiteral("update CLIENTES set ") + sets.join(u',') +
            QStringLiteral(" where numero=?") + QString::number(u.values.size());
    return u;
}

// The group of a name, made when missing; 0 when no number is left for a new one.
int groupNumber(db::Database& db, Indice& indice, const QString& name) {
    int g = indice.grupo(name);
    if (g) return g;
    g = indice.novoGrupo(name);
    if (g)
        db::execute(
            db, QStringLiteral("insert into GRUPOS (nome, numero, situacao) values (?1, ?2, ' ')"),
            {name, g});
    return g;
}

// Photos wait for their chunk's commit: a chunk rolled back leaves no photo behind.
class PendingPhotos {
  public:
    struct Foto {
        qint64 numero;
        int linha;
        bool novo;
        QByteArray bytes;
    };
    explicit PendingPhotos(db::Database& db) : db_(db) {}
    void add(Foto f) { fotos_.push_back(std::move(f)); }
    // Writes the photos of a committed chunk, counted in total (or said there when refused).
    void write(ResultadoImportacao& total) {
        for (const Foto& f : fotos_) {
            if (folder_.isEmpty()) folder_ = frame::Pasta_Imagens(comPasta(db_.path()));
            QString erro;
            if (gravaFoto(folder_, f.numero, f.bytes, f.novo, erro))
                ++total.fotos;
            else if (total.sobras.size() < 1000)
                total.sobras << Recusa{f.linha, erro};
        }
        fotos_.clear();
    }
    // The photos of a chunk rolled back.
    void drop() { fotos_.clear(); }

  private:
    db::Database& db_;
    std::vector<Foto> fotos_;
    QString folder_;
};

ResultadoImportacao importaDe(db::Database& db, const Produtor& produz, qint64 expected,
                              const OpcoesImportacao& o, db::WorkObserver* observer,
                              ResultadoImportacao* sofar);

}  // namespace

Previa previa(db::Database& db, const Fonte& fonte, const OpcoesImportacao& o) {
    return previa(Existentes(db), fonte, o);
}

Previa previa(const Existentes& existentes, const Fonte& fonte, const OpcoesImportacao& o,
              db::WorkObserver* observer) {
    return previaDe(existentes, daFonte(fonte), fonte, fonte.tamanho(), o, observer);
}

Previa previa(db::Database& db, const QList<Registro>& rows, const OpcoesImportacao& o) {
    return previa(Existentes(db), rows, o);
}

Previa previa(const Existentes& existentes, const QList<Registro>& rows,
              const OpcoesImportacao& o) {
    return previaDe(existentes, daLista(rows), Fonte{}, rows.size(), o, nullptr);
}

ResultadoImportacao importa(db::Database& db, const QList<Registro>& rows,
                            const OpcoesImportacao& o, db::WorkObserver* observer,
                            ResultadoImportacao* sofar) {
    return importaDe(db, daLista(rows), rows.size(), o, observer, sofar);
}

ResultadoImportacao importa(db::Database& db, const Fonte& fonte, const OpcoesImportacao& o,
                            db::WorkObserver* observer, ResultadoImportacao* sofar) {
    // Nothing is written from a file that turns out not to be contacts, wherever its junk is.
    const Exame exame = examina(fonte);
    if (!exame.erro.isEmpty()) {
        ResultadoImportacao r;
        r.erro = exame.erro;
        r.naoTexto = exame.naoTexto;
        if (sofar) *sofar = r;
        return r;
    }
    return importaDe(db, daFonte(fonte), exame.registros, o, observer, sofar);
}

namespace {

Previa previaDe(const Existentes& existentes, const Produtor& produz, const Fonte& fonte,
                qint64 size, const OpcoesImportacao& o, db::WorkObserver* observer) {
    Previa p;
    Indice indice(existentes, true, !o.repetirMatricula, false);
    qint64 fake = -1, bytes = 0, nextReport = ContactsReader::kBlock;
    QList<qint64> filled(fonte.mapa.size(), 0);
    if (observer) observer->progress(0, size);
    const Leitura l = produz(
        [&](Registro&& r) {
            ++p.lidos;
            if (r.celulas)
                for (qsizetype i = 0; i < filled.size() && i < r.celulas->size(); ++i)
                    if (fonte.mapa[i] == kIgnorar && !celulaVazia(r.celulas->at(i))) ++filled[i];
            const Decisao d = decide(r, indice, o);
            switch (d.acao) {
                case Acao::Recusar:
                    ++p.recusados;
                    if (p.recusas.size() < 1000) p.recusas << Recusa{r.linha, d.motivo};
                    return true;
                case Acao::Pular:
                case Acao::Atualizar:
                    ++p.existentes;
                    break;
                case Acao::Incluir:
                    if (indice.find(d.prep.p))
                        ++p.existentes;
                    else
                        ++p.novos;
                    indice.add(fake--, d.prep.p[cNome], d.prep.p[cEmail], d.prep.p[cMatricula]);
                    break;
            }
            if (d.acao != Acao::Pular && !r.pessoa.foto.isEmpty() && o.fotos) ++p.fotos;
            if (d.acao != Acao::Pular && !d.prep.deixado.isEmpty()) {
                ++p.comSobra;
                if (p.sobras.size() < 1000)
                    p.sobras << Recusa{r.linha, motivoSobra(d.prep.deixado)};
            }
            if (p.primeiras.size() < o.primeiras) p.primeiras << std::pair{r.linha, d.prep};
            if (observer && bytes >= nextReport) {
                nextReport = bytes + ContactsReader::kBlock;
                observer->progress(bytes, size);
                if (observer->cancelRequested()) {
                    p.cancelada = true;
                    return false;
                }
            }
            return true;
        },
        &bytes);
    p.erro = l.erro;
    p.naoTexto = l.naoTexto;
    if (observer && !p.cancelada) observer->progress(size, size);
    for (qsizetype i = 0; i < fonte.mapa.size(); ++i)
        if (fonte.mapa[i] == kIgnorar) p.semCampo << std::pair{fonte.colunas.value(i), filled[i]};
    return p;
}

ResultadoImportacao importaDe(db::Database& db, const Produtor& produz, qint64 expected,
                              const OpcoesImportacao& o, db::WorkObserver* observer,
                              ResultadoImportacao* sofar) {
    // The whole import is one operation of the journal, whatever its chunks: undone as one.
    db::Operation operation(db, db::operation::kImport, QStringLiteral("Permuto"));
    ResultadoImportacao total, pending;
    const Existentes existentes(db);
    // Skipping repeats needs only to know a key was met; updating them needs whose it is.
    Indice indice(existentes, o.duplicados != Duplicados::Incluir, !o.repetirMatricula,
                  o.duplicados == Duplicados::Atualizar || !o.repetirMatricula);
    NewRows rows(db);
    indice.reserve(expected);
    PendingPhotos fotos(db);
    auto fold = [&] {
        fotos.write(total);
        total.incluidos += pending.incluidos;
        total.atualizados += pending.atualizados;
        total.pulados += pending.pulados;
        total.recusados += pending.recusados;
        total.recusas += pending.recusas;
        total.comSobra += pending.comSobra;
        total.sobras += pending.sobras;
        pending = ResultadoImportacao{};
    };
    auto work = [&](const std::vector<Registro>& lote) {
        qint64 next = 1;
        {
            auto mx = db.openRecordset(QStringLiteral("select max(numero) from CLIENTES"),
                                       db::RecordsetType::Snapshot);
            if (!mx->eof() && !mx->value(0).isNull()) next = mx->value(0).toLongLong() + 1;
        }
        for (const Registro& r : lote) {
            Decisao d = decide(r, indice, o);
            const Pessoa& p = d.prep.p;
            // The groups of the person; one with no number left is left out.
            QList<int> groups;
            if (d.acao == Acao::Incluir || d.acao == Acao::Atualizar)
                for (const QString& g : p.grupos) {
                    if (const int n = groupNumber(db, indice, g))
                        groups << n;
                    else
                        deixaDeFora(d.prep, QStringLiteral("Grupo: %1 (não há mais números de "
                                                           "grupo livres)")
                                                .arg(g));
                }
            if ((d.acao == Acao::Incluir || d.acao == Acao::Atualizar) &&
                !d.prep.deixado.isEmpty()) {
                ++pending.comSobra;
                if (total.sobras.size() + pending.sobras.size() < 1000)
                    pending.sobras << Recusa{r.linha, motivoSobra(d.prep.deixado)};
            }
            switch (d.acao) {
                case Acao::Recusar:
                    ++pending.recusados;
                    if (total.recusas.size() + pending.recusas.size() < 1000)
                        pending.recusas << Recusa{r.linha, d.motivo};
                    break;
                case Acao::Pular:
                    ++pending.pulados;
                    break;
                case Acao::Incluir: {
                    const qint64 numero = next++;
                    rows.addPerson(numero, d.prep);
                    if (groups.isEmpty() && p.grupos.isEmpty() && indice.grupoPadrao())
                        groups << indice.grupoPadrao();
                    std::sort(groups.begin(), groups.end());
                    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
                    for (int g : groups) rows.addLink(numero, g);
                    indice.add(numero, p[cNome], p[cEmail], p[cMatricula]);
                    if (o.fotos && !r.pessoa.foto.isEmpty())
                        fotos.add({numero, r.linha, true, r.pessoa.foto});
                    ++pending.incluidos;
                    break;
                }
                case Acao::Atualizar: {
                    const Update u = updateStatement(d.prep, d.alvo);
                    db::execute(db, u.sql, u.values);
                    for (const int n : groups)
                        if (db::scalar(
                                db,
                                QStringLiteral("select numero_grupo from CLIENTES_GRUPOS "
                                               "where numero_cliente=?1 and numero_grupo=?2"),
                                {d.alvo, n})
                                .isNull())
                            rows.addLink(d.alvo, n);
                    if (o.fotos && !r.pessoa.foto.isEmpty())
                        fotos.add({d.alvo, r.linha, false, r.pessoa.foto});
                    ++pending.atualizados;
                    break;
                }
            }
        }
    };

    // The file a chunk at a time: read, then written in one transaction.
    const qint64 chunk = std::max<qint64>(1, o.bloco);
    std::vector<Registro> lote;
    lote.reserve(size_t(std::min<qint64>(chunk, 100000)));
    qint64 done = 0;
    auto runChunk = [&] {
        if (observer && observer->cancelRequested()) {
            total.cancelado = true;
            return false;
        }
        {
            db::Transaction tx(db);
            if (done > 0) rows.open();
            work(lote);
            tx.commit();
        }
        fold();
        done += qint64(lote.size());
        lote.clear();
        if (observer) observer->progress(done, std::max(expected, done));
        return true;
    };
    try {
        if (observer) observer->progress(0, expected);
        const Leitura l = produz(
            [&](Registro&& r) {
                r.celulas = nullptr;
                lote.push_back(std::move(r));
                return qint64(lote.size()) < chunk || runChunk();
            },
            nullptr);
        if (!total.cancelado && !lote.empty()) runChunk();
        total.lidos = done;
        if (!l.erro.isEmpty()) {
            total.erro = l.erro;
            total.naoTexto = false;  // what came before stays: said as a stop, not a refusal
        }
    } catch (...) {
        // The chunk that failed was rolled back; what came before stays.
        pending = ResultadoImportacao{};
        fotos.drop();
        total.lidos = done;
        if (sofar) *sofar = total;
        throw;
    }
    if (sofar) *sofar = total;
    return total;
}

}  // namespace

}  // namespace permuto
