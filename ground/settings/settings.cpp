/*
 * Reads and writes program settings kept in per-user ini files and in small files of one line.
 * Each access opens a Store, a QSettings on one application's file opened in group kGroup. The
 * typed readers parse the stored text leniently and return the caller's default when a key is
 * missing or its text does not parse. Settings::load() fills every field from the main file and
 * the CSV file; the save methods write back chosen subsets, and each write_ method changes one
 * field together with its key. readFirstLine takes UTF-8 or Windows-1252; writeSingleLine writes
 * Windows-1252 when it can, ending with CR LF.
 */
#include "ground/settings/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>
#include <cmath>
#include <limits>
#include <optional>

#include "ground/codec/windows1252.h"

namespace settings {

namespace {

// The group "config" of one application's file.
class Store {
  public:
    explicit Store(QLatin1String app)
        : s_(QSettings::IniFormat, QSettings::UserScope, kOrganization, app) {
        // Strictly this user's file: a key in a system-wide or organisation-wide file would
        // otherwise show through, and survive the removal of the user's own key.
        s_.setFallbacksEnabled(false);
        s_.beginGroup(kGroup);
    }
    QSettings& q() { return s_; }

  private:
    QSettings s_;
};

// The stored text of a key, nothing when it is missing. A value someone typed by hand with an
// unquoted comma comes back from the ini reader as a list: it is joined again.
std::optional<QString> rawText(QSettings& s, const QString& key) {
    // An invalid QVariant means the key is missing.
    const QVariant v = s.value(key);
    if (!v.isValid()) return std::nullopt;
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(u',');
    return v.toString();
}

std::optional<bool> parseBool(const QString& text) {
    // "true", "verdadeiro", "false" and "falso" are accepted in any case. Any other text must be a
    // finite number, and nonzero means true: "2" gives true and "0,0" gives false.
    const QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"verdadeiro") return true;
    if (t == u"false" || t == u"falso") return false;
    bool ok = false;
    const double d = QString(t).replace(u',', u'.').toDouble(&ok);
    if (ok && std::isfinite(d)) return d != 0;  // "nan" is neither true nor false
    return std::nullopt;
}

std::optional<qint64> parseInteger(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    // Integer text is tried first; otherwise a decimal is rounded, so "12,6" becomes 12.6 and then
    // 13.
    const qint64 i = t.toLongLong(&ok);
    if (ok) return i;
    QString dotted = t;
    // A comma stands for the decimal point only when there is no dot.
    if (!dotted.contains(u'.')) dotted.replace(u',', u'.');
    const double d = dotted.toDouble(&ok);
    // Under 9.0e18 in size, llround stays within qint64.
    if (ok && std::isfinite(d) && std::abs(d) < 9.0e18) return qint64(std::llround(d));
    return std::nullopt;
}

std::optional<float> parseSingle(const QString& text) {
    QString t = text.trimmed();
    if (!t.contains(u'.')) t.replace(u',', u'.');
    bool ok = false;
    const double d = t.toDouble(&ok);
    // A value beyond the float range gives nothing instead of becoming infinity.
    if (!ok || !std::isfinite(d) || std::abs(d) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return float(d);
}

QString readText(QSettings& s, const QString& key, const QString& def) {
    return rawText(s, key).value_or(def);
}

bool readBool(QSettings& s, const QString& key, bool def) {
    const auto t = rawText(s, key);
    if (!t) return def;
    return parseBool(*t).value_or(def);
}

int readInt(QSettings& s, const QString& key, int def) {
    const auto t = rawText(s, key);
    if (!t) return def;
    const auto i = parseInteger(*t);
    // A value outside int's range returns def instead of being truncated.
    if (!i || *i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max())
        return def;
    return int(*i);
}

float readSingle(QSettings& s, const QString& key, float def) {
    const auto t = rawText(s, key);
    if (!t) return def;
    return parseSingle(*t).value_or(def);
}

Bgr readColour(QSettings& s, const QString& key, Bgr def) {
    const auto t = rawText(s, key);
    if (!t) return def;
    const auto i = parseInteger(*t);
    // The 32-bit value may have been written signed.
    if (!i || *i < std::numeric_limits<qint32>::min() || *i > qint64(0xFFFFFFFFu)) return def;
    return Bgr(quint32(*i));
}

void writeText(QSettings& s, const QString& key, const QString& v) {
    s.setValue(key, v);
}
void writeBool(QSettings& s, const QString& key, bool v) {
    s.setValue(key, boolText(v));
}
void writeInt(QSettings& s, const QString& key, int v) {
    s.setValue(key, QString::number(v));
}
void writeSingle(QSettings& s, const QString& key, float v) {
    s.setValue(key, singleText(v));
}
void writeColour(QSettings& s, const QString& key, Bgr v) {
    s.setValue(key, QString::number(v));
}

// panelKeyX and panelKeyY index this table with the panel's integer value.
const char* const kPanelNames[kPanelCount] = {
    "foto", "fotog", "grupo", "total", "procurar", "ocorrencias", "ocorrencias2", "fotos", "Reg"};

QString fKeyName(int index) {
    // load() and write_FKey use FKey1 to FKey4.
    return QStringLiteral("FKey%1").arg(index);
}

// ---- Windows-1252 ----

QString fromCp1252(const QByteArray& bytes) {
    return codec::decodeWindows1252(bytes);
}

// Nothing when a character has no place in the code page.
std::optional<QByteArray> toCp1252(const QString& text) {
    qsizetype lost = 0;
    QByteArray out = codec::encodeWindows1252(text, &lost);
    if (lost > 0) return std::nullopt;
    return out;
}

// Takes bytes by value so that a UTF-8 mark can be removed. If any byte fails UTF-8, the whole
// line is read as Windows-1252.
QString decodeLine(QByteArray bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return fromCp1252(bytes);
}

QString inFolder(const QString& folder, QLatin1String name) {
    // Adds a slash only when one is needed; an empty folder gives the bare name.
    if (folder.isEmpty() || folder.endsWith(u'/')) return folder + name;
    return folder + u'/' + name;
}

}  // namespace

// ---- One key at a time ----

QString iniFilePath(QLatin1String app) {
    return Store(app).q().fileName();
}

bool hasKey(const QString& key, QLatin1String app) {
    return Store(app).q().contains(key);
}

void removeKey(const QString& key, QLatin1String app) {
    Store(app).q().remove(key);
}

// Each one-key function opens its own Store, whereas load() reads many keys through one.
QString readText(const QString& key, const QString& def, QLatin1String app) {
    Store s(app);
    return readText(s.q(), key, def);
}
bool readBool(const QString& key, bool def, QLatin1String app) {
    Store s(app);
    return readBool(s.q(), key, def);
}
int readInt(const QString& key, int def, QLatin1String app) {
    Store s(app);
    return readInt(s.q(), key, def);
}
float readSingle(const QString& key, float def, QLatin1String app) {
    Store s(app);
    return readSingle(s.q(), key, def);
}
Bgr readColour(const QString& key, Bgr def, QLatin1String app) {
    Store s(app);
    return readColour(s.q(), key, def);
}

void writeText(const QString& key, const QString& value, QLatin1String app) {
    Store s(app);
    writeText(s.q(), key, value);
}
void writeBool(const QString& key, bool value, QLatin1String app) {
    Store s(app);
    writeBool(s.q(), key, value);
}
void writeInt(const QString& key, int value, QLatin1String app) {
    Store s(app);
    writeInt(s.q(), key, value);
}
void writeSingle(const QString& key, float value, QLatin1String app) {
    Store s(app);
    writeSingle(s.q(), key, value);
}
void writeColour(const QString& key, Bgr value, QLatin1String app) {
    Store s(app);
    writeColour(s.q(), key, value);
}

QString boolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString singleText(float value) {
    // Non-finite values are written as QString::number gives them. parseSingle rejects non-finite
    // values, so reading one back gives the default.
    if (!std::isfinite(value)) return QString::number(double(value));
    // Plain decimals (never an exponent), as few as give back the same float: 12.3f is "12.3",
    // not the "12.3000001907349" of its double.
    for (int decimals = 0; decimals <= 9; ++decimals) {
        const QString s = QString::number(double(value), 'f', decimals);
        if (float(s.toDouble()) == value) return s;
    }
    return QString::number(double(value), 'g', 9);
}

QString panelKeyX(Panel p) {
    return QStringLiteral("posx_") + QLatin1String(kPanelNames[static_cast<int>(p)]);
}
QString panelKeyY(Panel p) {
    return QStringLiteral("posy_") + QLatin1String(kPanelNames[static_cast<int>(p)]);
}

// ---- Every setting ----

void Settings::load() {
    {
        Store st(kAppMain);
        QSettings& s = st.q();
        proteger = readBool(s, QStringLiteral("proteger"), false);
        zylkdniq7 = readText(s, QStringLiteral("zylkdniq7"), kPasswordKeyText);
        pasta_busca_fotos = readText(s, QStringLiteral("pasta_busca_fotos"), QString());
        pasta_busca_fotos_lembrar = readBool(s, QStringLiteral("pasta_busca_fotos_lembrar"), false);
        pasta_busca_imagens = readText(s, QStringLiteral("pasta_busca_imagens"), QString());
        pasta_busca_imagens_lembrar =
            readBool(s, QStringLiteral("pasta_busca_imagens_lembrar"), false);
        pasta_backup = readText(s, QStringLiteral("pasta_backup"), QString());
        pasta_backup_lembrar = readBool(s, QStringLiteral("pasta_backup_lembrar"), false);
        mostra_ocorrencias2 = readInt(s, QStringLiteral("mostra_ocorrencias2"), 3);
        imagem_prop = readBool(s, QStringLiteral("imagem_prop"), true);
        foto_peq_grande = readInt(s, QStringLiteral("foto_peq_grande"), 1);
        usar_abertura = readBool(s, QStringLiteral("usar_abertura"), true);
        web_cam_janela = readBool(s, QStringLiteral("web_cam_janela"), false);
        web_cam_janela_larg = readInt(s, QStringLiteral("web_cam_janela_larg"), 137);
        web_cam_janela_alt = readInt(s, QStringLiteral("web_cam_janela_alt"), 161);
        cartao_default = readText(s, QStringLiteral("cartao_default"), QString());
        arquivo_logo = readText(s, QStringLiteral("arquivo_logo"), QString());
        dicas_iniciais = readBool(s, QStringLiteral("dicas_iniciais"), true);
        nome_maiusculo = readBool(s, QStringLiteral("nome_maiusculo"), true);
        repetir_nome = readBool(s, QStringLiteral("repetir_nome"), true);
        repetir_matricula = readBool(s, QStringLiteral("repetir_matricula"), true);
        cor_fundo = readColour(s, QStringLiteral("cor_fundo"), kDefaultBackground);
        cor_frente = readColour(s, QStringLiteral("cor_frente"), kDefaultForeground);
        sempre_mover = readBool(s, QStringLiteral("sempre_mover"), false);
        readonly = readBool(s, QStringLiteral("readonly"), false);
        tecla_esc = readBool(s, QStringLiteral("tecla_esc"), false);
        editor_externo = readText(s, QStringLiteral("editor_externo"), QString());
        campo_buscar = readInt(s, QStringLiteral("campo_buscar"), 0);
        caption_sobre = readBool(s, QStringLiteral("caption_sobre"), false);
        ult_tam_foto = readText(s, QStringLiteral("ult_tam_foto"), QStringLiteral("&Grande"));
        for (int i = 0; i < kPanelCount; ++i) {
            const auto p = static_cast<Panel>(i);
            // A place is both numbers or none: half of one is the default place.
            const auto tx = rawText(s, panelKeyX(p)), ty = rawText(s, panelKeyY(p));
            const auto x = tx ? parseSingle(*tx) : std::nullopt;
            const auto y = ty ? parseSingle(*ty) : std::nullopt;
            // Both numbers must parse and be usable; otherwise the panel gets a
            // default-constructed PanelPosition.
            posicoes[i] = x && y ? usablePanelPosition({*x, *y}) : PanelPosition{};
        }
        for (int i = 0; i < 4; ++i) FKey[i] = readInt(s, fKeyName(i + 1), 0);
        cortar_foto_larg = readInt(s, QStringLiteral("cortar_foto_larg"), 0);
        cortar_foto_alt = readInt(s, QStringLiteral("cortar_foto_alt"), 0);
        cortar_foto_x = readInt(s, QStringLiteral("cortar_foto_x"), 0);
        cortar_foto_y = readInt(s, QStringLiteral("cortar_foto_y"), 0);
        cortar_foto_autocortar = readInt(s, QStringLiteral("cortar_foto_autocortar"), 0);
        qtd_checagem = readInt(s, QStringLiteral("qtd_checagem"), 0);
    }
    // The CSV settings live in a file of their own, opened after the main file's Store has gone
    // out of scope.
    Store csv(kAppCsv);
    ultima_pasta_csv = readText(csv.q(), QStringLiteral("ultima_pasta_csv"), QStringLiteral("/"));
}

void Settings::saveSettingsWindow() {
    Store st(kAppMain);
    QSettings& s = st.q();
    writeText(s, QStringLiteral("pasta_busca_fotos"), pasta_busca_fotos);
    writeText(s, QStringLiteral("pasta_busca_imagens"), pasta_busca_imagens);
    writeText(s, QStringLiteral("pasta_backup"), pasta_backup);
    writeBool(s, QStringLiteral("pasta_busca_fotos_lembrar"), pasta_busca_fotos_lembrar);
    writeBool(s, QStringLiteral("pasta_busca_imagens_lembrar"), pasta_busca_imagens_lembrar);
    writeBool(s, QStringLiteral("pasta_backup_lembrar"), pasta_backup_lembrar);
    writeInt(s, QStringLiteral("mostra_ocorrencias2"), mostra_ocorrencias2);
    writeBool(s, QStringLiteral("imagem_prop"), imagem_prop);
    writeInt(s, QStringLiteral("foto_peq_grande"), foto_peq_grande);
    writeBool(s, QStringLiteral("usar_abertura"), usar_abertura);
    writeBool(s, QStringLiteral("web_cam_janela"), web_cam_janela);
    writeInt(s, QStringLiteral("web_cam_janela_larg"), web_cam_janela_larg);
    writeInt(s, QStringLiteral("web_cam_janela_alt"), web_cam_janela_alt);
    writeText(s, QStringLiteral("cartao_default"), cartao_default);
    writeText(s, QStringLiteral("arquivo_logo"), arquivo_logo);
    writeBool(s, QStringLiteral("dicas_iniciais"), dicas_iniciais);
    writeBool(s, QStringLiteral("nome_maiusculo"), nome_maiusculo);
    writeBool(s, QStringLiteral("repetir_nome"), repetir_nome);
    writeBool(s, QStringLiteral("repetir_matricula"), repetir_matricula);
    writeColour(s, QStringLiteral("cor_fundo"), cor_fundo);
    writeColour(s, QStringLiteral("cor_frente"), cor_frente);
    // Written as 1 or 0 rather than True or False; readBool still reads it, because parseBool
    // accepts numbers.
    writeInt(s, QStringLiteral("sempre_mover"), sempre_mover ? 1 : 0);
    writeBool(s, QStringLiteral("readonly"), readonly);
    writeBool(s, QStringLiteral("tecla_esc"), tecla_esc);
    writeText(s, QStringLiteral("editor_externo"), editor_externo);
    writeBool(s, QStringLiteral("proteger"), proteger);
    // zylkdniq7 is kept in the file only while proteger is on. Otherwise the key is removed and
    // the field set to what load() would then read.
    if (proteger) {
        writeText(s, QStringLiteral("zylkdniq7"), zylkdniq7);
    } else {
        s.remove(QStringLiteral("zylkdniq7"));
        zylkdniq7 = kPasswordKeyText;  // what a later read of the missing key gives
    }
}

void Settings::saveOnClose() const {
    Store st(kAppMain);
    QSettings& s = st.q();
    // pasta_busca_imagens is written when either of the two remember flags is on.
    if (pasta_busca_imagens_lembrar || pasta_busca_fotos_lembrar)
        writeText(s, QStringLiteral("pasta_busca_imagens"), pasta_busca_imagens);
    writeInt(s, QStringLiteral("campo_buscar"), campo_buscar);
    writeText(s, QStringLiteral("ult_tam_foto"), ult_tam_foto);
    for (int i = 0; i < kPanelCount; ++i) {
        const auto p = static_cast<Panel>(i);
        // An unusable position is written as the default one, so the next load() does not read
        // back a position outside the limit.
        const PanelPosition at = usablePanelPosition(posicoes[i]);
        writeSingle(s, panelKeyX(p), at.x);
        writeSingle(s, panelKeyY(p), at.y);
    }
    writeBool(s, QStringLiteral("caption_sobre"), caption_sobre);
}

void Settings::write_pasta_busca_fotos(const QString& folder) {
    pasta_busca_fotos = folder;
    // This goes through the one-key overload, which opens a Store for this single write.
    writeText(QStringLiteral("pasta_busca_fotos"), folder);
}

void Settings::write_pasta_backup(const QString& folder) {
    pasta_backup = folder;
    writeText(QStringLiteral("pasta_backup"), folder);
}

void Settings::write_pasta_backup_lembrar(bool on) {
    pasta_backup_lembrar = on;
    writeBool(QStringLiteral("pasta_backup_lembrar"), on);
}

void Settings::write_dicas_iniciais(bool on) {
    dicas_iniciais = on;
    writeBool(QStringLiteral("dicas_iniciais"), on);
}

void Settings::write_FKey(int index, int group) {
    // An index outside 1 to 4 changes neither the field nor the file.
    if (index < 1 || index > 4) return;
    FKey[index - 1] = group;
    writeInt(fKeyName(index), group);
}

void Settings::write_cortar_foto(int larg, int alt, int x, int y, int autocortar) {
    cortar_foto_larg = larg;
    cortar_foto_alt = alt;
    cortar_foto_x = x;
    cortar_foto_y = y;
    cortar_foto_autocortar = autocortar;
    // One Store holds all five keys.
    Store st(kAppMain);
    QSettings& s = st.q();
    writeInt(s, QStringLiteral("cortar_foto_larg"), larg);
    writeInt(s, QStringLiteral("cortar_foto_alt"), alt);
    writeInt(s, QStringLiteral("cortar_foto_x"), x);
    writeInt(s, QStringLiteral("cortar_foto_y"), y);
    writeInt(s, QStringLiteral("cortar_foto_autocortar"), autocortar);
}

void Settings::write_qtd_checagem(int count) {
    qtd_checagem = count;
    writeInt(QStringLiteral("qtd_checagem"), count);
}

void Settings::write_ultima_pasta_csv(const QString& folder) {
    ultima_pasta_csv = folder;
    // This key goes into the CSV application's file, not the main one.
    writeText(QStringLiteral("ultima_pasta_csv"), folder, kAppCsv);
}

// ---- The one-line files ----

QString defaultDatabasePath(const QString& dataFolder) {
    return inFolder(dataFolder, QLatin1String("Telmora.dbk"));
}

PanelPosition usablePanelPosition(PanelPosition p) {
    // A coordinate is usable when it is finite and at most kPanelPlaceLimit in size; a bad x or y
    // resets both.
    auto usable = [](float v) { return std::isfinite(v) && std::abs(v) <= kPanelPlaceLimit; };
    if (!usable(p.x) || !usable(p.y)) return PanelPosition{};
    return p;
}

LineResult readFirstLine(const QString& filePath, int maxChars) {
    LineResult r;
    const QFileInfo info(filePath);
    if (!info.exists()) return r;  // Missing
    QFile f(filePath);
    // A folder is checked first, so it gets its own message instead of an open error.
    if (info.isDir() || !f.open(QIODevice::ReadOnly)) {
        r.status = LineStatus::Unreadable;
        r.error = info.isDir() ? QStringLiteral("é uma pasta") : f.errorString();
        return r;
    }
    // Never more than the longest line kept can take (four bytes a character in UTF-8): a huge
    // file without line breaks is not read whole.
    maxChars = std::max(1, maxChars);
    // Example maxChars 50: at most 200 bytes are kept.
    const qint64 maxBytes = qint64(maxChars) * 4;
    QByteArray bytes;
    char ch;
    bool cut = false;
    // Reads byte by byte up to the first CR or LF, or the end of the file; the line end is not
    // kept.
    while (f.getChar(&ch) && ch != '\r' && ch != '\n') {
        // A byte that arrives when the line is already full marks the cut and is dropped.
        if (bytes.size() >= maxBytes) {
            cut = true;
            break;
        }
        bytes += ch;
    }
    // getChar() also fails at the end of the file; only f.error() tells a failed read apart from
    // that.
    if (f.error() != QFileDevice::NoError) {
        r.status = LineStatus::Unreadable;
        r.error = f.errorString();
        return r;
    }
    if (cut) {
        // A character of several bytes split by the cut would make the line look like
        // Windows-1252: leave it out.
        qsizetype k = bytes.size();
        int back = 0;
        while (k > 0 && back < 3 && (uchar(bytes[k - 1]) & 0xC0) == 0x80) --k, ++back;
        if (k > 0 && uchar(bytes[k - 1]) >= 0xC0) {
            const uchar lead = uchar(bytes[k - 1]);
            // Example: the bytes end E3 81. back is 1 and need is 2, so the lead E3 and the 81
            // after it are removed.
            const int need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
            if (back < need) bytes.truncate(k - 1);
        }
    }
    // left() keeps at most maxChars UTF-16 units.
    const QString line = decodeLine(bytes).left(maxChars);
    // A line of only white space counts as Empty.
    if (line.trimmed().isEmpty()) {
        r.status = LineStatus::Empty;
        return r;
    }
    r.status = LineStatus::Ok;
    r.line = line;
    return r;
}

bool writeSingleLine(const QString& filePath, const QString& line, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // A line break inside would come back as a different, shorter line.
    if (line.contains(u'\r') || line.contains(u'\n'))
        return fail(QStringLiteral("o texto tem uma quebra de linha"));
    // Windows-1252 when every character has a place in it, otherwise UTF-8; readFirstLine reads
    // either.
    QByteArray bytes = toCp1252(line).value_or(line.toUtf8());
    bytes += "\r\n";
    QSaveFile f(filePath);
    f.setDirectWriteFallback(true);  // a folder where no temporary file may be made
    if (!f.open(QIODevice::WriteOnly)) return fail(f.errorString());
    // cancelWriting() keeps a partial write from replacing the existing file.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return fail(f.errorString());
    }
    // The file on disk changes only on a successful commit.
    if (!f.commit()) return fail(f.errorString());
    return true;
}

LineResult readDbTxt(const QString& dataFolder) {
    return readFirstLine(inFolder(dataFolder, kDbFileName));
}

bool writeDbTxt(const QString& dataFolder, const QString& databasePath, QString* error) {
    return writeSingleLine(inFolder(dataFolder, kDbFileName), databasePath, error);
}

LineResult readNomeUsu(const QString& dataFolder) {
    // The user name is read with its own character limit, kUserNameMaxChars.
    return readFirstLine(inFolder(dataFolder, kUserFileName), kUserNameMaxChars);
}

bool writeNomeUsu(const QString& dataFolder, const QString& userName, QString* error) {
    return writeSingleLine(inFolder(dataFolder, kUserFileName), userName, error);
}

}  // namespace settings
