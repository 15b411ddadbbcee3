/*
 * Tests the settings store against real ini files by pointing QSettings' per-user ini path at a
 * fresh temporary folder before each test. Each test drives a Settings value through load,
 * saveSettingsWindow, saveOnClose or the single-field writers. It then checks the fields read
 * back, or the raw [config] lines, which configLines parses itself so that the exact stored text
 * is seen. writeRawConfig plants hand-written lines so the typed readers' fallbacks to their
 * defaults can be checked. changedSettings gives a value with every field off its default, so a
 * round trip cannot pass by simply yielding defaults.
 */
#include <QColor>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "ground/settings/settings.h"
#include "ground/settings/settings_color.h"

using namespace settings;

// Every test starts with a user who has never run the program: the per-user store points at a
// fresh temporary folder.
class TestSettings : public QObject {
    Q_OBJECT

  private slots:
    // QTest calls init before every test function, so each test gets its own empty store.
    void init();

    void storeLivesInTheTestFolder();
    void freshUserGetsDefaults();
    void loadOverwritesMemory();
    void everyValueRoundTrips();
    void textForms_data();
    void textForms();
    void ultimaPastaCsvUnderZoz();
    void otherFilesDoNotShowThrough();
    void passwordRemovedWhenProtectionOff();
    void closeSavesPictureFolderOnlyWhenRemembering();
    void singleWriters();
    void awkwardTexts_data();
    void awkwardTexts();
    void handEditedValues_data();
    void handEditedValues();
    void singleText_data();
    void singleText();
    void colours();
    void panelPlacesFromTheStore_data();
    void panelPlacesFromTheStore();
    void panelPlacesWrittenAreUsable();

  private:
    // The [config] lines of an application's ini file, key → text as written in the file.
    QMap<QString, QString> configLines(QLatin1String app) const;
    // Replaces the application's ini file with a [config] header followed by the given bytes
    // verbatim, bypassing QSettings so tests can plant text it would never write itself.
    void writeRawConfig(QLatin1String app, const QByteArray& lines);
    static Settings changedSettings();

    // Owned by the fixture and replaced in init; the QSettings user path points into it, so it
    // must live for the whole test.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestSettings::init() {
    // Assigning destroys the previous QTemporaryDir, which removes its folder and every file an
    // earlier test wrote.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Only the user scope is redirected here; otherFilesDoNotShowThrough redirects the system
    // scope itself.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_->path());
}

// Each line is trimmed, and a section header switches inConfig on only for exactly "[config]".
// Within that section the key is the text before the first '=' and the value is the rest,
// unparsed, so quotes and escapes stay as written. For example "posx_foto=10.5" gives posx_foto →
// "10.5".
QMap<QString, QString> TestSettings::configLines(QLatin1String app) const {
    QMap<QString, QString> out;
    QFile f(iniFilePath(app));
    // An absent file yields an empty map, so contains() checks come out false instead of failing.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    bool inConfig = false;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            inConfig = (line == u"[config]");
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // eq > 0 skips blank lines, lines with no '=', and lines that begin with '='.
        if (inConfig && eq > 0) out.insert(line.left(eq), line.mid(eq + 1));
    }
    return out;
}

void TestSettings::writeRawConfig(QLatin1String app, const QByteArray& lines) {
    const QString path = iniFilePath(app);
    // In a fresh temporary folder the application's subfolder does not exist yet, and QFile would
    // not create it.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // No newline is added after the caller's bytes, so callers end their own lines.
    f.write("[config]\n" + lines);
}

// Every field away from its default.
Settings TestSettings::changedSettings() {
    Settings s;
    s.proteger = true;
    // The password mixes '=', ';', '#', quotes and brackets, all of which have meaning in ini
    // syntax, so the round trip proves they are escaped.
    s.zylkdniq7 = QStringLiteral("scrambled(text)=;#\"x");
    s.pasta_busca_fotos = QStringLiteral("/home/ana/Fotos");
    s.pasta_busca_fotos_lembrar = true;
    s.pasta_busca_imagens = QStringLiteral("/home/ana/Imagens");
    s.pasta_busca_imagens_lembrar = true;
    // A non-ASCII folder name checks that the file's encoding carries it back unchanged.
    s.pasta_backup = QStringLiteral("/media/pen/cópias");
    s.pasta_backup_lembrar = true;
    s.mostra_ocorrencias2 = 2;
    s.imagem_prop = false;
    s.foto_peq_grande = 4;
    s.usar_abertura = false;
    s.web_cam_janela = true;
    s.web_cam_janela_larg = 200;
    s.web_cam_janela_alt = 300;
    s.cartao_default = QStringLiteral("cartao.crt");
    s.arquivo_logo = QStringLiteral("/home/ana/logo.png");
    s.dicas_iniciais = false;
    s.nome_maiusculo = false;
    s.repetir_nome = false;
    s.repetir_matricula = false;
    // Bgr 0x00FF00 is stored as the decimal 65280, as the "green background" row of textForms
    // expects.
    s.cor_fundo = 0x00FF00;
    s.cor_frente = 0x000000;
    s.sempre_mover = true;
    s.readonly = true;
    s.tecla_esc = true;
    s.editor_externo = QStringLiteral("/usr/bin/gimp");
    s.campo_buscar = 3;
    s.caption_sobre = true;
    s.ult_tam_foto = QStringLiteral("&Pequena");
    // Panel i gets (10.5 + i, 200.25 − i), which keeps each panel distinct and uses fractions that
    // floats hold exactly. Foto is panel 0, giving posx_foto 10.5, and Reg is panel 8, giving
    // posx_Reg 18.5 and posy_Reg 192.25.
    for (int i = 0; i < kPanelCount; ++i) s.posicoes[i] = {10.5f + i, 200.25f - i};
    s.FKey = {5, 6, 7, 8};
    s.cortar_foto_larg = 11;
    s.cortar_foto_alt = 12;
    s.cortar_foto_x = 13;
    s.cortar_foto_y = 14;
    s.cortar_foto_autocortar = 1;
    s.qtd_checagem = 9;
    s.ultima_pasta_csv = QStringLiteral("/home/ana/csv");
    return s;
}

void TestSettings::storeLivesInTheTestFolder() {
    // Each application name maps to its own ini file under the organisation folder inside the
    // redirected user path.
    QCOMPARE(iniFilePath(kAppMain), dir_->filePath(QStringLiteral("Zarn/riv2.ini")));
    QCOMPARE(iniFilePath(kAppCsv), dir_->filePath(QStringLiteral("Zarn/zoz.ini")));
    QCOMPARE(iniFilePath(kAppDialer), dir_->filePath(QStringLiteral("Zarn/Vorode.ini")));
}

void TestSettings::freshUserGetsDefaults() {
    Settings s;
    // Loading with no file present must give every default, field by field.
    s.load();
    QCOMPARE(s.proteger, false);
    QCOMPARE(s.zylkdniq7, QStringLiteral("+!*?=~^kTqP"));
    QCOMPARE(s.pasta_busca_fotos, QString());
    QCOMPARE(s.pasta_busca_fotos_lembrar, false);
    QCOMPARE(s.pasta_busca_imagens, QString());
    QCOMPARE(s.pasta_busca_imagens_lembrar, false);
    QCOMPARE(s.pasta_backup, QString());
    QCOMPARE(s.pasta_backup_lembrar, false);
    QCOMPARE(s.mostra_ocorrencias2, 3);
    QCOMPARE(s.imagem_prop, true);
    QCOMPARE(s.foto_peq_grande, 1);
    QCOMPARE(s.usar_abertura, true);
    QCOMPARE(s.web_cam_janela, false);
    QCOMPARE(s.web_cam_janela_larg, 137);
    QCOMPARE(s.web_cam_janela_alt, 161);
    QCOMPARE(s.cartao_default, QString());
    QCOMPARE(s.arquivo_logo, QString());
    QCOMPARE(s.dicas_iniciais, true);
    QCOMPARE(s.nome_maiusculo, true);
    QCOMPARE(s.repetir_nome, true);
    QCOMPARE(s.repetir_matricula, true);
    // Bgr keeps blue in the high byte: 0x9F0020 is red 32, green 0, blue 159, as colours() checks,
    // and it is stored as 10420256.
    QCOMPARE(s.cor_fundo, Bgr(0x9F0020));
    QCOMPARE(s.cor_frente, Bgr(0xFFFFFF));
    QCOMPARE(s.sempre_mover, false);
    QCOMPARE(s.readonly, false);
    QCOMPARE(s.tecla_esc, false);
    QCOMPARE(s.editor_externo, QString());
    QCOMPARE(s.campo_buscar, 0);
    QCOMPARE(s.caption_sobre, false);
    QCOMPARE(s.ult_tam_foto, QStringLiteral("&Grande"));
    for (const PanelPosition& p : s.posicoes) {
        QCOMPARE(p.x, 30.0f);
        QCOMPARE(p.y, 30.0f);
    }
    for (int g : s.FKey) QCOMPARE(g, 0);
    QCOMPARE(s.cortar_foto_larg, 0);
    QCOMPARE(s.cortar_foto_alt, 0);
    QCOMPARE(s.cortar_foto_x, 0);
    QCOMPARE(s.cortar_foto_y, 0);
    QCOMPARE(s.cortar_foto_autocortar, 0);
    QCOMPARE(s.qtd_checagem, 0);
    QCOMPARE(s.ultima_pasta_csv, QStringLiteral("/"));
    // Reading leaves no file behind.
    QVERIFY(!QFile::exists(iniFilePath(kAppMain)));
    QVERIFY(!QFile::exists(iniFilePath(kAppCsv)));
}

void TestSettings::loadOverwritesMemory() {
    // Memory that held another user's values gets the store's (here: every default).
    Settings s = changedSettings();
    // load sets every field, including those absent from the store, so nothing of the earlier
    // in-memory values survives.
    s.load();
    QVERIFY(s == Settings());
}

void TestSettings::everyValueRoundTrips() {
    Settings s = changedSettings();
    // The two bulk saves are followed by the function-key, crop, check-count and CSV-folder
    // writers, so that every field of changedSettings is stored before reading back.
    s.saveSettingsWindow();
    s.saveOnClose();
    // write_FKey numbers keys from 1, so key i carries FKey[i − 1].
    for (int i = 1; i <= 4; ++i) s.write_FKey(i, s.FKey[i - 1]);
    s.write_cortar_foto(s.cortar_foto_larg, s.cortar_foto_alt, s.cortar_foto_x, s.cortar_foto_y,
                        s.cortar_foto_autocortar);
    s.write_qtd_checagem(s.qtd_checagem);
    s.write_ultima_pasta_csv(s.ultima_pasta_csv);

    Settings back;
    back.load();
    // These single-field comparisons come before operator== so that a failure names the escaped
    // password, the non-ASCII folder or a fractional position.
    QCOMPARE(back.zylkdniq7, s.zylkdniq7);
    QCOMPARE(back.pasta_backup, s.pasta_backup);
    QCOMPARE(back.posicao(Panel::Reg).x, s.posicao(Panel::Reg).x);
    QVERIFY(back == s);
    // Comparing with a fresh changedSettings also catches a save that altered s itself.
    QVERIFY(back == changedSettings());
}

// changed picks changedSettings or the defaults, and text is the exact stored form: most booleans
// as True/False, colours as unsigned decimals, and panel places in their shortest decimal form.
void TestSettings::textForms_data() {
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("True") << true << "readonly"
                          << "True";
    QTest::newRow("False") << false << "readonly"
                           << "False";
    QTest::newRow("default True") << false << "imagem_prop"
                                  << "True";
    QTest::newRow("changed False") << true << "imagem_prop"
                                   << "False";
    // sempre_mover is stored as 1 or 0, unlike the other booleans.
    QTest::newRow("sempre_mover 1") << true << "sempre_mover"
                                    << "1";
    QTest::newRow("sempre_mover 0") << false << "sempre_mover"
                                    << "0";
    QTest::newRow("integer") << true << "mostra_ocorrencias2"
                             << "2";
    // 10420256 is 0x9F0020: 159 × 65536 + 32.
    QTest::newRow("default background") << false << "cor_fundo"
                                        << "10420256";
    QTest::newRow("default text colour") << false << "cor_frente"
                                         << "16777215";
    QTest::newRow("green background") << true << "cor_fundo"
                                      << "65280";
    QTest::newRow("black text") << true << "cor_frente"
                                << "0";
    QTest::newRow("default position") << false << "posx_foto"
                                      << "30";
    QTest::newRow("fractional position") << true << "posx_foto"
                                         << "10.5";
    QTest::newRow("quarter position") << true << "posy_Reg"
                                      << "192.25";
    // Panel keys keep their own case: "posx_Reg" but "posx_foto".
    QTest::newRow("panel key case") << true << "posx_Reg"
                                    << "18.5";
    QTest::newRow("caption_sobre") << true << "caption_sobre"
                                   << "True";
    QTest::newRow("campo_buscar") << true << "campo_buscar"
                                  << "3";
    // The ampersand in the default is stored as written.
    QTest::newRow("ult_tam_foto") << false << "ult_tam_foto"
                                  << "&Grande";
    QTest::newRow("protection") << true << "proteger"
                                << "True";
}

void TestSettings::textForms() {
    QFETCH(bool, changed);
    QFETCH(QString, key);
    QFETCH(QString, text);
    Settings s = changed ? changedSettings() : Settings();
    s.saveSettingsWindow();
    s.saveOnClose();
    const auto lines = configLines(kAppMain);
    // QVERIFY2 prints the missing key, since lines.value would otherwise silently return an empty
    // string.
    QVERIFY2(lines.contains(key), qPrintable(key));
    QCOMPARE(lines.value(key), text);
}

void TestSettings::ultimaPastaCsvUnderZoz() {
    Settings s;
    // This value goes to the CSV application's file, not the main one.
    s.write_ultima_pasta_csv(QStringLiteral("/home/ana/importar"));
    QCOMPARE(configLines(kAppCsv).value(QStringLiteral("ultima_pasta_csv")),
             QStringLiteral("/home/ana/importar"));
    QVERIFY(!configLines(kAppMain).contains(QStringLiteral("ultima_pasta_csv")));

    // A value under the main application name is not the one read.
    writeText(QStringLiteral("ultima_pasta_csv"), QStringLiteral("/errado"), kAppMain);
    Settings back;
    back.load();
    QCOMPARE(back.ultima_pasta_csv, QStringLiteral("/home/ana/importar"));
}

// With QSettings' fallbacks, keys in the system application file, the system organisation file or
// the user organisation file would be found when the user's application file lacks them. The
// expected defaults show that the store reads only the user's application file.
void TestSettings::otherFilesDoNotShowThrough() {
    // A system-wide file and the organisation's own file both hold keys of ours.
    QTemporaryDir system;
    // The system path points at a folder that exists only for this test.
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, system.path());
    for (const QString& path : {system.filePath(QStringLiteral("Zarn/riv2.ini")),
                                system.filePath(QStringLiteral("Zarn.ini")),
                                dir_->filePath(QStringLiteral("Zarn.ini"))}) {
        // Each QSettings writes its file when it is destroyed at the end of the loop pass, before
        // load runs.
        QSettings other(path, QSettings::IniFormat);
        other.setValue(QStringLiteral("config/readonly"), QStringLiteral("True"));
        other.setValue(QStringLiteral("config/zylkdniq7"), QStringLiteral("outra"));
    }
    Settings s;
    s.load();
    QCOMPARE(s.readonly, false);
    QCOMPARE(s.zylkdniq7, QString(kPasswordKeyText));
    // hasKey looks only at the user's application file, so the planted password was neither read
    // nor copied in.
    QVERIFY(!hasKey(QStringLiteral("zylkdniq7")));
}

void TestSettings::passwordRemovedWhenProtectionOff() {
    Settings s;
    s.proteger = true;
    s.zylkdniq7 = QStringLiteral("abc123");
    // With protection on, the password is stored as plain text under its key.
    s.saveSettingsWindow();
    QVERIFY(hasKey(QStringLiteral("zylkdniq7")));
    QCOMPARE(readText(QStringLiteral("zylkdniq7"), QString()), QStringLiteral("abc123"));

    s.proteger = false;
    // Saving with protection off deletes the key and also resets the in-memory password to
    // kPasswordKeyText.
    s.saveSettingsWindow();
    QVERIFY(!hasKey(QStringLiteral("zylkdniq7")));
    QCOMPARE(s.zylkdniq7, QString(kPasswordKeyText));
    QCOMPARE(configLines(kAppMain).value(QStringLiteral("proteger")), QStringLiteral("False"));

    // Protection on with the key missing: the key text stands in.
    writeBool(QStringLiteral("proteger"), true);
    Settings back;
    back.load();
    QVERIFY(back.proteger);
    // A missing password key reads as the same text as the default, not as an empty string.
    QCOMPARE(back.zylkdniq7, QStringLiteral("+!*?=~^kTqP"));
}

void TestSettings::closeSavesPictureFolderOnlyWhenRemembering() {
    Settings s;
    s.pasta_busca_imagens = QStringLiteral("/home/ana/Imagens");
    // With both remember switches off, closing writes no picture folder.
    s.saveOnClose();
    QVERIFY(!hasKey(QStringLiteral("pasta_busca_imagens")));
    s.pasta_busca_fotos_lembrar = true;  // either switch will do
    s.saveOnClose();
    QCOMPARE(readText(QStringLiteral("pasta_busca_imagens"), QString()), s.pasta_busca_imagens);
    // Nothing else of the settings window is written at close.
    QVERIFY(!hasKey(QStringLiteral("pasta_busca_fotos_lembrar")));
    QVERIFY(!hasKey(QStringLiteral("readonly")));
}

void TestSettings::singleWriters() {
    Settings s;
    s.write_pasta_busca_fotos(QStringLiteral("/f"));
    s.write_pasta_backup(QStringLiteral("/b"));
    s.write_pasta_backup_lembrar(true);
    s.write_dicas_iniciais(false);
    s.write_FKey(2, 17);
    // Indexes 0 and 5 lie outside the keys 1 to 4, so neither is written.
    s.write_FKey(0, 99);  // no such key: nothing happens
    s.write_FKey(5, 99);
    const auto lines = configLines(kAppMain);
    QCOMPARE(lines.value(QStringLiteral("pasta_busca_fotos")), QStringLiteral("/f"));
    QCOMPARE(lines.value(QStringLiteral("pasta_backup")), QStringLiteral("/b"));
    QCOMPARE(lines.value(QStringLiteral("pasta_backup_lembrar")), QStringLiteral("True"));
    QCOMPARE(lines.value(QStringLiteral("dicas_iniciais")), QStringLiteral("False"));
    QCOMPARE(lines.value(QStringLiteral("FKey2")), QStringLiteral("17"));
    // Exactly five lines: only the keys written above, with FKey2 the only function key.
    QCOMPARE(lines.size(), 5);
    Settings back;
    back.load();
    // Equality with s shows that each writer also sets the matching field in memory; otherwise s
    // would still hold defaults while back holds the written values.
    QVERIFY(back == s);
}

// Texts that clash with ini syntax or with QSettings' own value forms. Unquoted commas read as a
// list, "@Variant(" and "@ByteArray(" prefixes mark typed values, outer spaces are trimmed unless
// quoted, and line breaks end a line.
void TestSettings::awkwardTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("comma") << QStringLiteral("/home/ana/a,b");
    QTest::newRow("at-variant") << QStringLiteral("@Variant(\\0\\0)");
    QTest::newRow("at-bytearray") << QStringLiteral("@ByteArray(x)");
    QTest::newRow("outer spaces") << QStringLiteral("  /pasta com espaço  ");
    QTest::newRow("semicolon and hash") << QStringLiteral("a;b#c");
    QTest::newRow("equals and brackets") << QStringLiteral("=[config]=");
    QTest::newRow("quotes and backslash") << QStringLiteral("\"C:\\dados\\\"");
    QTest::newRow("line breaks and tab") << QStringLiteral("a\r\nb\tc");
    QTest::newRow("accents") << QStringLiteral("/home/joão/Cópias");
    QTest::newRow("emoji") << QStringLiteral("/tmp/\U0001F600");
    // The scrambled password uses every code from 40 to 131 and the password's codes plus 10.
    QString scrambled;
    // Every code from 32 to 255 in one text.
    for (char16_t c = 32; c <= 255; ++c) scrambled += QChar(c);
    QTest::newRow("codes 32 to 255") << scrambled;
    QString controls;
    // Codes 1 to 31; code 0 is left out.
    for (char16_t c = 1; c < 32; ++c) controls += QChar(c);
    QTest::newRow("control codes") << controls;
}

void TestSettings::awkwardTexts() {
    QFETCH(QString, text);
    Settings s;
    // Protection must be on, since saving with it off removes the password key.
    s.proteger = true;
    s.zylkdniq7 = text;
    s.arquivo_logo = text;
    s.saveSettingsWindow();
    // The CSV folder takes a third path, into the other application's file.
    s.write_ultima_pasta_csv(text);
    Settings back;
    back.load();
    QCOMPARE(back.zylkdniq7, text);
    QCOMPARE(back.arquivo_logo, text);
    QCOMPARE(back.ultima_pasta_csv, text);
    QCOMPARE(back.editor_externo, QString());  // nothing spilt into the next key
}

// Each row plants one "k=…" line and reads it with the typed reader of kind. The expected value is
// either the parse or the default. Booleans accept True, true, 0 and -1; unknown text, nan and inf
// keep the default. Integers trim quoted spaces, take "2.0" as 2 and keep the default beyond int
// range. Floats accept a decimal comma.
void TestSettings::handEditedValues_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariant>("def");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("True") << QByteArray("k=True") << "bool" << QVariant(false) << QVariant(true);
    QTest::newRow("lower-case true")
        << QByteArray("k=true") << "bool" << QVariant(false) << QVariant(true);
    QTest::newRow("bool as 0") << QByteArray("k=0") << "bool" << QVariant(true) << QVariant(false);
    QTest::newRow("bool as -1") << QByteArray("k=-1") << "bool" << QVariant(false)
                                << QVariant(true);
    QTest::newRow("bool nonsense")
        << QByteArray("k=talvez") << "bool" << QVariant(true) << QVariant(true);
    QTest::newRow("int") << QByteArray("k=42") << "int" << QVariant(3) << QVariant(42);
    // The quotes keep the spaces in the stored value, so readInt itself must trim them.
    QTest::newRow("int spaces") << QByteArray("k=\" 42 \"") << "int" << QVariant(3) << QVariant(42);
    QTest::newRow("int from decimal") << QByteArray("k=2.0") << "int" << QVariant(3) << QVariant(2);
    QTest::newRow("int nonsense") << QByteArray("k=abc") << "int" << QVariant(3) << QVariant(3);
    QTest::newRow("int empty") << QByteArray("k=") << "int" << QVariant(3) << QVariant(3);
    // 99999999999 exceeds the int maximum of 2147483647, so the default 3 comes back.
    QTest::newRow("int too big") << QByteArray("k=99999999999") << "int" << QVariant(3)
                                 << QVariant(3);
    QTest::newRow("single") << QByteArray("k=12.5") << "single" << QVariant(30.0f)
                            << QVariant(12.5f);
    QTest::newRow("single, decimal comma")
        << QByteArray("k=\"12,5\"") << "single" << QVariant(30.0f) << QVariant(12.5f);
    QTest::newRow("single nonsense")
        << QByteArray("k=x") << "single" << QVariant(30.0f) << QVariant(30.0f);
    // 1e999 overflows even a double, so the default stays.
    QTest::newRow("single infinite")
        << QByteArray("k=1e999") << "single" << QVariant(30.0f) << QVariant(30.0f);
    QTest::newRow("bool nan") << QByteArray("k=nan") << "bool" << QVariant(false)
                              << QVariant(false);
    QTest::newRow("bool nan, default on")
        << QByteArray("k=nan") << "bool" << QVariant(true) << QVariant(true);
    QTest::newRow("bool inf") << QByteArray("k=inf") << "bool" << QVariant(false)
                              << QVariant(false);
    QTest::newRow("colour") << QByteArray("k=10420256") << "colour" << QVariant(0u)
                            << QVariant(0x9F0020u);
    // A colour stored signed is read as its 32-bit pattern: −2147483633 + 2^32 = 2147483663 =
    // 0x8000000F.
    QTest::newRow("colour written signed")
        << QByteArray("k=-2147483633") << "colour" << QVariant(0u) << QVariant(0x8000000Fu);
    QTest::newRow("colour nonsense")
        << QByteArray("k=azul") << "colour" << QVariant(0xFFFFFFu) << QVariant(0xFFFFFFu);
    // QSettings reads an unquoted comma as a string list; readText still returns the whole "/a,b".
    QTest::newRow("text with unquoted comma")
        << QByteArray("k=/a,b") << "text" << QVariant(QString()) << QVariant("/a,b");
    QTest::newRow("text missing") << QByteArray("outra=1") << "text" << QVariant("padrão")
                                  << QVariant("padrão");
}

void TestSettings::handEditedValues() {
    QFETCH(QByteArray, line);
    QFETCH(QString, kind);
    QFETCH(QVariant, def);
    QFETCH(QVariant, expected);
    // writeRawConfig adds no newline, so the row's line is ended here.
    writeRawConfig(kAppMain, line + '\n');
    const QString key = QStringLiteral("k");
    // kind selects the reader, and the QVariant columns are converted to that reader's type for
    // both the default and the expected value.
    if (kind == u"bool")
        QCOMPARE(readBool(key, def.toBool()), expected.toBool());
    else if (kind == u"int")
        QCOMPARE(readInt(key, def.toInt()), expected.toInt());
    else if (kind == u"single")
        QCOMPARE(readSingle(key, def.toFloat()), expected.toFloat());
    else if (kind == u"colour")
        QCOMPARE(readColour(key, Bgr(def.toUInt())), Bgr(expected.toUInt()));
    else
        QCOMPARE(readText(key, def.toString()), expected.toString());
}

void TestSettings::singleText_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");  // empty: only the round trip is checked
    QTest::newRow("30") << 30.0f << "30";
    // singleText writes the shortest text that reads back as the same float, so 0.1f gives "0.1"
    // rather than its longer binary expansion, and 1.0e7f is written without an exponent.
    QTest::newRow("12.5") << 12.5f << "12.5";
    QTest::newRow("0.1") << 0.1f << "0.1";
    QTest::newRow("12.3") << 12.3f << "12.3";
    QTest::newRow("negative") << -4.25f << "-4.25";
    QTest::newRow("large") << 1.0e7f << "10000000";
    // Rows with empty text check only that the written form reads back exactly.
    QTest::newRow("many digits") << 1234.5677f << "";
    QTest::newRow("third") << (1.0f / 3.0f) << "";
    QTest::newRow("tiny") << 1.0e-12f << "";
}

void TestSettings::singleText() {
    QFETCH(float, value);
    QFETCH(QString, text);
    const QString written = settings::singleText(value);
    if (!text.isEmpty()) QCOMPARE(written, text);
    // The text must convert back to the identical float, not merely a near one.
    QCOMPARE(written.toFloat(), value);
    writeSingle(QStringLiteral("posx_foto"), value);
    // The same exactness must hold through the store; the default 30 is never used, because the
    // key was just written.
    QCOMPARE(readSingle(QStringLiteral("posx_foto"), 30), value);
}

void TestSettings::colours() {
    const QColor background = toQColor(kDefaultBackground);
    // toQColor takes red from the low byte, so 0x9F0020 gives red 32 and blue 159, fully opaque.
    QCOMPARE(background.red(), 32);
    QCOMPARE(background.green(), 0);
    QCOMPARE(background.blue(), 159);
    QCOMPARE(background.alpha(), 255);
    QCOMPARE(toQColor(kDefaultForeground), QColor(Qt::white));
    // fromQColor packs red low and blue high: (1, 2, 3) becomes 0x030201.
    QCOMPARE(fromQColor(QColor(1, 2, 3)), Bgr(0x030201));
    QCOMPARE(fromQColor(toQColor(0x123456)), Bgr(0x123456));
    writeColour(QStringLiteral("cor_fundo"), fromQColor(QColor(255, 0, 0)));
    // Pure red becomes Bgr 0x0000FF, stored as the decimal 255.
    QCOMPARE(configLines(kAppMain).value(QStringLiteral("cor_fundo")), QStringLiteral("255"));
}

// Places no window can have come back as the default place, and a place in memory that is not
// a place is never written.
void TestSettings::panelPlacesFromTheStore_data() {
    QTest::addColumn<QByteArray>("x");
    QTest::addColumn<QByteArray>("y");
    QTest::addColumn<float>("expectedX");
    QTest::addColumn<float>("expectedY");
    QTest::newRow("ordinary") << QByteArray("412.5") << QByteArray("90") << 412.5f << 90.0f;
    QTest::newRow("negative, small") << QByteArray("-4") << QByteArray("7") << -4.0f << 7.0f;
    // One coordinate out of range resets both, so the acceptable y of 90 also becomes 30.
    QTest::newRow("far to the left") << QByteArray("-99999") << QByteArray("90") << 30.0f << 30.0f;
    QTest::newRow("huge") << QByteArray("412") << QByteArray("1e38") << 30.0f << 30.0f;
    // −2147483648, the int minimum, is reset like any other place out of range.
    QTest::newRow("overflow written before")
        << QByteArray("-2147483648") << QByteArray("10") << 30.0f << 30.0f;
    QTest::newRow("nan") << QByteArray("nan") << QByteArray("10") << 30.0f << 30.0f;
    QTest::newRow("inf") << QByteArray("10") << QByteArray("inf") << 30.0f << 30.0f;
    // ±32000 is still kept as written.
    QTest::newRow("at the limit") << QByteArray("32000") << QByteArray("-32000") << 32000.0f
                                  << -32000.0f;
}

void TestSettings::panelPlacesFromTheStore() {
    QFETCH(QByteArray, x);
    QFETCH(QByteArray, y);
    QFETCH(float, expectedX);
    QFETCH(float, expectedY);
    // Both coordinates are planted together for the Foto panel.
    writeRawConfig(kAppMain, "posx_foto=" + x + "\nposy_foto=" + y + "\n");
    Settings s;
    s.load();
    QCOMPARE(s.posicao(Panel::Foto).x, expectedX);
    QCOMPARE(s.posicao(Panel::Foto).y, expectedY);
    // Saving at close and loading again shows that a reset place is stored as the reset value, not
    // as the planted text.
    s.saveOnClose();
    Settings again;
    again.load();
    QCOMPARE(again.posicao(Panel::Foto), s.posicao(Panel::Foto));
}

// Places in memory that are not usable are written as 30,30 for both coordinates, while a usable
// place such as (640, 480) is written unchanged.
void TestSettings::panelPlacesWrittenAreUsable() {
    Settings s;
    s.posicao(Panel::Grupo) = {std::numeric_limits<float>::quiet_NaN(), 10};
    // −3.0e9 lies far outside the range of places that load keeps, so the whole Total place is
    // written as the default.
    s.posicao(Panel::Total) = {12, -3.0e9f};
    s.posicao(Panel::Reg) = {640, 480};
    s.saveOnClose();
    const auto lines = configLines(kAppMain);
    QCOMPARE(lines.value(QStringLiteral("posx_grupo")), QStringLiteral("30"));
    QCOMPARE(lines.value(QStringLiteral("posy_grupo")), QStringLiteral("30"));
    QCOMPARE(lines.value(QStringLiteral("posx_total")), QStringLiteral("30"));
    QCOMPARE(lines.value(QStringLiteral("posy_total")), QStringLiteral("30"));
    QCOMPARE(lines.value(QStringLiteral("posx_Reg")), QStringLiteral("640"));
    QCOMPARE(lines.value(QStringLiteral("posy_Reg")), QStringLiteral("480"));
}

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication; the QColor checks need no GUI
// application.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
