#pragma once
// The per-user settings of Telmora and the two one-line files of the data folder.
//
// Settings live in QSettings(IniFormat, UserScope, "Zarn", <application>), group "config": one
// ini file per application name ($XDG_CONFIG_HOME/Zarn/riv2.ini). Values are kept in the text
// forms other tools and older files expect: booleans "True"/"False", integers and colours as
// decimal text, panel positions as the decimal text of a single-precision number. A missing or
// unreadable value gives the default.
#include <QLatin1String>
#include <QString>
#include <array>
#include <cstdint>

namespace settings {

inline constexpr QLatin1String kProductName{"Telmora"};
inline constexpr QLatin1String kOrganization{"Zarn"};
inline constexpr QLatin1String kAppMain{"riv2"};      // nearly every key
inline constexpr QLatin1String kAppCsv{"zoz"};        // ultima_pasta_csv only
inline constexpr QLatin1String kAppDialer{"Vorode"};  // the dialer keeps its own copy
inline constexpr QLatin1String kGroup{"config"};

// Stand-in for the scrambled password when the key is missing (unscrambles to "").
inline constexpr QLatin1String kPasswordKeyText{"+!*?=~^kTqP"};

// Colours are 24-bit values in blue-green-red order (&HBBGGRR) held in 32 bits.
using Bgr = std::uint32_t;
inline constexpr Bgr kDefaultBackground = 0x9F0020;  // dark blue
inline constexpr Bgr kDefaultForeground = 0xFFFFFF;  // white
// 0xAARRGGBB (QRgb) from a BGR colour, and back; settings_color.h turns them into QColor.
constexpr std::uint32_t bgrToRgb(Bgr c) {
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr Bgr rgbToBgr(std::uint32_t rgb) {
    return ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16);
}

// ---- One key at a time, in its text form ----------------------------------------------------

QString iniFilePath(QLatin1String app = kAppMain);
bool hasKey(const QString& key, QLatin1String app = kAppMain);
void removeKey(const QString& key, QLatin1String app = kAppMain);

QString readText(const QString& key, const QString& def, QLatin1String app = kAppMain);
bool readBool(const QString& key, bool def, QLatin1String app = kAppMain);
int readInt(const QString& key, int def, QLatin1String app = kAppMain);
float readSingle(const QString& key, float def, QLatin1String app = kAppMain);
Bgr readColour(const QString& key, Bgr def, QLatin1String app = kAppMain);

void writeText(const QString& key, const QString& value, QLatin1String app = kAppMain);
void writeBool(const QString& key, bool value, QLatin1String app = kAppMain);  // True/False
void writeInt(const QString& key, int value, QLatin1String app = kAppMain);
void writeSingle(const QString& key, float value, QLatin1String app = kAppMain);
void writeColour(const QString& key, Bgr value, QLatin1String app = kAppMain);

// The text forms themselves (also used by the tests).
QString boolText(bool value);     // "True" / "False"
QString singleText(float value);  // shortest decimal text that reads back as the same float

// ---- Every setting in memory ----------------------------------------------------------------

// The movable panels of the main window; their positions are saved as posx_<name>/posy_<name>.
enum class Panel { Foto, FotoG, Grupo, Total, Procurar, Ocorrencias, Ocorrencias2, Fotos, Reg };
inline constexpr int kPanelCount = 9;
QString panelKeyX(Panel p);  // "posx_foto", …, "posx_Reg"
QString panelKeyY(Panel p);

struct PanelPosition {
    float x = 30;
    float y = 30;
    friend bool operator==(const PanelPosition&, const PanelPosition&) = default;
};

// No screen is this large: a stored place beyond it (or not a number) is not a place at all.
inline constexpr float kPanelPlaceLimit = 32000;
// The place itself when both coordinates are numbers within the limit, else the default place.
PanelPosition usablePanelPosition(PanelPosition p);

struct Settings {
    bool proteger = false;
    QString zylkdniq7 = kPasswordKeyText;  // scrambled password
    QString pasta_busca_fotos;
    bool pasta_busca_fotos_lembrar = false;
    QString pasta_busca_imagens;
    bool pasta_busca_imagens_lembrar = false;
    QString pasta_backup;
    bool pasta_backup_lembrar = false;
    int mostra_ocorrencias2 = 3;  // 1 always, 2 when asked, 3 as last time
    bool imagem_prop = true;
    int foto_peq_grande = 1;  // 1 small, 2 large, 3 none, 4 as last shown
    bool usar_abertura = true;
    bool web_cam_janela = false;
    int web_cam_janela_larg = 137;
    int web_cam_janela_alt = 161;
    QString cartao_default;
    QString arquivo_logo;
    bool dicas_iniciais = true;
    bool nome_maiusculo = true;
    bool repetir_nome = true;
    bool repetir_matricula = true;
    Bgr cor_fundo = kDefaultBackground;
    Bgr cor_frente = kDefaultForeground;
    bool sempre_mover = false;  // stored as 1 or 0
    bool readonly = false;
    bool tecla_esc = false;
    QString editor_externo;
    int campo_buscar = 0;
    bool caption_sobre = false;
    QString ult_tam_foto = QStringLiteral("&Grande");
    std::array<PanelPosition, kPanelCount> posicoes{};  // indexed by Panel
    std::array<int, 4> FKey{};                          // FKey1 … FKey4
    int cortar_foto_larg = 0;
    int cortar_foto_alt = 0;
    int cortar_foto_x = 0;
    int cortar_foto_y = 0;
    int cortar_foto_autocortar = 0;
    int qtd_checagem = 0;
    QString ultima_pasta_csv = QStringLiteral("/");  // under application "zoz"

    PanelPosition& posicao(Panel p) { return posicoes[static_cast<int>(p)]; }
    const PanelPosition& posicao(Panel p) const { return posicoes[static_cast<int>(p)]; }

    friend bool operator==(const Settings&, const Settings&) = default;

    // Reads every key; a missing one gives the default above.
    void load();

    // The settings window's save: every key it edits, then the password: stored scrambled while
    // protection is on, the key removed when it is off.
    void saveSettingsWindow();

    // The main window's close: pasta_busca_imagens when either remember switch is on, then
    // campo_buscar, ult_tam_foto, the panel positions and caption_sobre.
    void saveOnClose() const;

    // Keys written alone by the windows that own them (memory and store together).
    void write_pasta_busca_fotos(const QString& folder);
    void write_pasta_backup(const QString& folder);
    void write_pasta_backup_lembrar(bool on);
    void write_dicas_iniciais(bool on);
    void write_FKey(int index, int group);  // index 1 … 4
    void write_cortar_foto(int larg, int alt, int x, int y, int autocortar);
    void write_qtd_checagem(int count);
    void write_ultima_pasta_csv(const QString& folder);
};

// ---- The one-line files of the data folder ---------------------------------------------------

inline constexpr QLatin1String kDbFileName{"Db.txt"};          // default database path
inline constexpr QLatin1String kUserFileName{"Nome_usu.txt"};  // user name

// <dataFolder>/Telmora.dbk, the database used when "Db.txt" names none yet.
QString defaultDatabasePath(const QString& dataFolder);

enum class LineStatus {
    Ok,
    Missing,     // no such file
    Empty,       // the file exists but its first line is empty (or blank)
    Unreadable,  // it exists but cannot be read (a folder, no permission, …)
};

struct LineResult {
    LineStatus status = LineStatus::Missing;
    QString line;   // the first line, without its CR/LF; empty unless status is Ok
    QString error;  // why, for Unreadable
    bool ok() const { return status == LineStatus::Ok; }
};

// Longest texts kept from the one-line files: a path, and a user name (shown in the title).
inline constexpr int kLineMaxChars = 4096;
inline constexpr int kUserNameMaxChars = 200;

// First line of a text file: CR LF, LF or CR ends it; a UTF-8 file (with or without BOM) is read
// as UTF-8, anything else as Windows-1252. Only its first maxChars characters are read and kept.
LineResult readFirstLine(const QString& filePath, int maxChars = kLineMaxChars);
// Replaces the file with the one line and CR LF, in Windows-1252 when every character has a
// place there, otherwise in UTF-8 so nothing is lost. The old file stays whole if writing fails.
bool writeSingleLine(const QString& filePath, const QString& line, QString* error = nullptr);

LineResult readDbTxt(const QString& dataFolder);
bool writeDbTxt(const QString& dataFolder, const QString& databasePath, QString* error = nullptr);
LineResult readNomeUsu(const QString& dataFolder);  // at most kUserNameMaxChars characters
bool writeNomeUsu(const QString& dataFolder, const QString& userName, QString* error = nullptr);

}  // namespace settings
