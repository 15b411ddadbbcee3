/*
 * Builds a demonstration registry file filled with count generated people, their groups and their
 * occurrences. makeDemo creates the database under a temporary name, turns journaling off and
 * drops the indexes. fillDemo then adds every row in one transaction from a generator seeded by
 * count, and finishDemo rebuilds the indexes and sets the parameters. Finally the file is
 * optimized and renamed into place. PersonMaker draws each person's fields in a fixed order from
 * the shared generator, so any added or removed draw shifts all the data generated after it.
 */
#include "tools/demo.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <random>

#include "db/feedback.h"
#include "db/journal.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "ground/text_rules/text_rules.h"

namespace tools {
namespace {

// Entries from index 30 on are taken as women's names by PersonMaker::name, so a new man's name
// must go before them and a woman's name after.
const char* const kFirst[] = {
    "JOSÉ",    "JOÃO",      "ANTÔNIO",  "FRANCISCO", "CARLOS",    "PAULO",   "PEDRO",
    "LUCAS",   "LUIZ",      "MARCOS",   "GABRIEL",   "RAFAEL",    "DANIEL",  "MARCELO",
    "BRUNO",   "EDUARDO",   "FELIPE",   "RAIMUNDO",  "RODRIGO",   "ÁLVARO",  "SÉRGIO",
    "MÁRCIO",  "FÁBIO",     "VINÍCIUS", "CAIO",      "OTÁVIO",    "HÉLIO",   "ÍTALO",
    "JÚLIO",   "CÉSAR",     "MARIA",    "ANA",       "FRANCISCA", "ANTÔNIA", "ADRIANA",
    "JULIANA", "MÁRCIA",    "FERNANDA", "PATRÍCIA",  "ALINE",     "SANDRA",  "CAMILA",
    "AMANDA",  "BRUNA",     "JÉSSICA",  "LETÍCIA",   "JÚLIA",     "LUCIANA", "VANESSA",
    "MÔNICA",  "CONCEIÇÃO", "GLÓRIA",   "LÚCIA",     "BEATRIZ",   "INÊS",    "ZÉLIA",
    "CECÍLIA", "NATÁLIA",   "VITÓRIA",  "LÍVIA"};
const char* const kLast[] = {
    "SILVA",    "SANTOS",     "OLIVEIRA",  "SOUZA",     "RODRIGUES", "FERREIRA", "ALVES",
    "PEREIRA",  "LIMA",       "GOMES",     "COSTA",     "RIBEIRO",   "MARTINS",  "CARVALHO",
    "ALMEIDA",  "LOPES",      "SOARES",    "FERNANDES", "VIEIRA",    "BARBOSA",  "ROCHA",
    "DIAS",     "NASCIMENTO", "ANDRADE",   "MOREIRA",   "NUNES",     "MARQUES",  "MACHADO",
    "MENDES",   "FREITAS",    "CONCEIÇÃO", "ARAÚJO",    "GONÇALVES", "D'ÁVILA",  "ASSUNÇÃO",
    "BRAGANÇA", "MAGALHÃES",  "GUIMARÃES", "ROMÃO",     "SIMÕES",    "ESTEVÃO",  "CORRÊA",
    "PRÉVOST",  "MÜLLER",     "FALCÃO",    "LEÃO",      "BRANDÃO",   "VALADÃO",  "TÁVORA"};
const char* const kStreetTypes[] = {"Av.",  "Al.",  "R.",   "Tr.", "Vl.",  "Rdv.",
                                    "Etr.", "Pça.", "Lgo.", "Jd.", "Prq.", "Pr."};
const char* const kStreets[] = {
    "DAS FLORES",       "SETE DE SETEMBRO", "BRASIL",         "PAULISTA",         "GETÚLIO VARGAS",
    "TIRADENTES",       "DOM PEDRO II",     "XV DE NOVEMBRO", "SANTOS DUMONT",    "RIO BRANCO",
    "DA CONSOLAÇÃO",    "SÃO JOÃO",         "DOS ANDRADAS",   "MARECHAL DEODORO", "BARÃO DE MAUÁ",
    "DA LIBERDADE",     "JOSÉ BONIFÁCIO",   "DAS PALMEIRAS",  "DO COMÉRCIO",      "CASTRO ALVES",
    "MACHADO DE ASSIS", "DOS BANDEIRANTES", "DA MATRIZ",      "DO ROSÁRIO",       "IPIRANGA"};
// cepPrefix becomes the first two digits of the generated CEP, and ddd is stored unchanged in the
// person's ddd column.
struct City {
    const char* name;
    const char* state;
    const char* ddd;
    int cepPrefix;
};
const City kCities[] = {{"SÃO PAULO", "SP", "11", 1},       {"RIO DE JANEIRO", "RJ", "21", 20},
                        {"BELO HORIZONTE", "MG", "31", 30}, {"SALVADOR", "BA", "71", 40},
                        {"FORTALEZA", "CE", "85", 60},      {"CURITIBA", "PR", "41", 80},
                        {"RECIFE", "PE", "81", 50},         {"PORTO ALEGRE", "RS", "51", 90},
                        {"BELÉM", "PA", "91", 66},          {"GOIÂNIA", "GO", "62", 74},
                        {"SÃO LUÍS", "MA", "98", 65},       {"MACEIÓ", "AL", "82", 57},
                        {"NATAL", "RN", "84", 59},          {"TERESINA", "PI", "86", 64},
                        {"JOÃO PESSOA", "PB", "83", 58},    {"CAMPINAS", "SP", "19", 13},
                        {"FLORIANÓPOLIS", "SC", "48", 88},  {"VITÓRIA", "ES", "27", 29},
                        {"CUIABÁ", "MT", "65", 78},         {"RIBEIRÃO PRETO", "SP", "16", 14}};
const char* const kNeighbourhoods[] = {"CENTRO",        "JARDIM AMÉRICA", "VILA NOVA",  "BOA VISTA",
                                       "SANTA CECÍLIA", "SÃO CRISTÓVÃO",  "COPACABANA", "PINHEIROS",
                                       "MOOCA",         "IPANEMA",        "SAVASSI",    "BATEL",
                                       "MEIRELES",      "PONTA VERDE",    "CANDELÁRIA"};
const char* const kDomains[] = {"gmail.com",      "hotmail.com",  "yahoo.com.br", "uol.com.br",
                                "bol.com.br",     "terra.com.br", "ig.com.br",    "globo.com",
                                "outlook.com",    "live.com",     "r7.com",       "oi.com.br",
                                "zipmail.com.br", "aol.com",      "msn.com"};
const char* const kWords[] = {"cliente antigo",    "prefere contato por e-mail", "ligar à tarde",
                              "aniversariante",    "indicado por amigo",         "pagamento em dia",
                              "mudou de endereço", "abcdário infantil",          "voluntário",
                              "sócio fundador",    "não enviar mala direta",     "ex-aluno"};
// The empty entry gives some people no value for campo1.
const char* const kJobs[] = {"PROFESSOR",  "ENGENHEIRA", "MÉDICO",           "COMERCIANTE",
                             "ESTUDANTE",  "APOSENTADO", "ADVOGADA",         "MOTORISTA",
                             "ENFERMEIRA", "AUTÔNOMO",   "SERVIDOR PÚBLICO", ""};
// Types are numbered from 1 in this array's order, and occurrences pick a number up to its size,
// so both uses stay in step through this one array.
const char* const kOccurrenceTypes[] = {"VISITA", "LIGAÇÃO", "PAGAMENTO", "REUNIÃO", "ANIVERSÁRIO"};

// N comes from the array's type, so only true arrays can be passed; each entry is equally likely.
template <typename T, size_t N>
const T& pick(std::mt19937& rng, const T (&a)[N]) {
    return a[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

QString asciiLower(const QString& s) {
    // Besides lowering the case and stripping accents, this removes apostrophes and the acute
    // accent sign, so a surname like D'ÁVILA puts no such characters into an e-mail user name.
    return text_rules::Remove_Acentos(s).toLower().remove(QLatin1Char('\'')).remove(QChar(0x00B4));
}

// Keeps only the last message it is given, which makeDemo throws when creating the database fails.
class Silent : public db::Feedback {
  public:
    void message(const QString& text) override { last = text; }
    QString last;
};

// Indexes are built once at the end: sorting a million keys beats a million insertions.
struct DroppedIndex {
    QString table;
    db::Index index;
};

// The definitions of all indexes on the three filled tables are collected before any is dropped,
// so finishDemo can rebuild them from this list. The internal indexes of CLIENTES are dropped too
// but not returned; finishDemo restores them through ensureInternalIndexes.
QList<DroppedIndex> dropIndexes(db::Database& db) {
    QList<DroppedIndex> dropped;
    for (const char* t : {"CLIENTES", "CLIENTES_GRUPOS", "OCORRENCIAS"})
        for (const db::Index& ix : db.tableDef(QString::fromLatin1(t)).indexes)
            dropped << DroppedIndex{QString::fromLatin1(t), ix};
    for (const DroppedIndex& d : dropped) db.dropIndex(d.table, d.index.name);
    for (const db::Index& ix : db::internalIndexes())
        db.dropIndex(QStringLiteral("CLIENTES"), ix.name);
    return dropped;
}

void addOccurrenceTypes(db::Database& db) {
    // Type numbers run from 1 to 5 here, which is the range addGroupsAndOccurrences draws from and
    // includes the tipo_ocorrencia=1 that finishDemo sets.
    auto types = db.openRecordset(QStringLiteral("TIPO_OCORRENCIA"), db::RecordsetType::Dynaset);
    int n = 0;
    for (const char* t : kOccurrenceTypes) {
        types->addNew();
        types->setValue(QStringLiteral("numero_tipo"), ++n);
        types->setValue(QStringLiteral("descricao_tipo"), QString::fromUtf8(t));
        types->setValue(QStringLiteral("situacao"), QStringLiteral(" "));
        types->update();
    }
}

// Field positions of CLIENTES, looked up once.
struct PersonFields {
    // Looking each column up once by name lets add and addPhonesAndDates set values by position
    // for every row.
    explicit PersonFields(const db::Recordset& people) {
        auto col = [&](const char* name) { return people.fieldIndex(QString::fromLatin1(name)); };
        fNumero = col("numero");
        fNome = col("nome");
        fSem = col("nome_sem_acento");
        fSexo = col("sexo");
        fLogr = col("logradouro");
        fRua = col("rua");
        fCasa = col("numero_casa");
        fCompl = col("complemento");
        fCidade = col("cidade");
        fBairro = col("bairro");
        fEstado = col("estado");
        fPais = col("pais");
        fCep = col("cep");
        fDdd = col("ddd");
        fTel1 = col("telefone1");
        fTel2 = col("telefone2");
        fCel = col("celular");
        fEmail = col("email");
        fDominio = col("dominio");
        fObs = col("observacao");
        fNasc = col("dtnascimento");
        fCad = col("dtcadastro");
        fSel = col("sel");
        fMatricula = col("matricula");
        fAdesao = col("dtadesao");
        fCampo1 = col("campo1");
    }
    int fNumero, fNome, fSem, fSexo, fLogr, fRua, fCasa, fCompl, fCidade, fBairro, fEstado, fPais,
        fCep, fDdd, fTel1, fTel2, fCel, fEmail, fDominio, fObs, fNasc, fCad, fSel, fMatricula,
        fAdesao, fCampo1;
};

// The generator's state carried from one person to the next.
struct PersonMaker {
    std::mt19937& rng;
    const PersonFields& f;
    // birthFrom is declared before birthDays, whose initializer reads it. Members initialize in
    // declaration order, so swapping the two would read an unset date.
    const QDate birthFrom{1930, 1, 1};
    const int birthDays = int(birthFrom.daysTo(QDate(2010, 12, 31)));
    const QDate regFrom{2000, 1, 1};
    // lastName and lastEmail remember the previous person's values so that a small share of people
    // repeat them.
    QString lastName{}, lastEmail{};

    QString name(bool& female) {
        const size_t firstIndex =
            std::uniform_int_distribution<size_t>(0, std::size(kFirst) - 1)(rng);
        // The sex follows the first name only; a second first name, drawn from the whole list, may
        // be of either sex.
        female = firstIndex >= 30;
        QString nome = QString::fromUtf8(kFirst[firstIndex]);
        // About one name in three gets a second first name, and about one in four gets DE before
        // the two surnames.
        if (rng() % 3 == 0) nome += QLatin1Char(' ') + QString::fromUtf8(pick(rng, kFirst));
        if (rng() % 4 == 0) nome += QStringLiteral(" DE");
        nome += QLatin1Char(' ') + QString::fromUtf8(pick(rng, kLast));
        nome += QLatin1Char(' ') + QString::fromUtf8(pick(rng, kLast));
        // About one person in 200 takes the previous person's whole name. lastName is updated
        // afterwards, so the next person can repeat it again.
        if (rng() % 200 == 0 && !lastName.isEmpty()) nome = lastName;  // a few namesakes
        lastName = nome;
        return nome;
    }

    QString email(const QString& nome, int i) {
        // The user name is the first and last words of the name, followed by i % 997; for example,
        // person 1000 gets the number 3.
        const QString user = asciiLower(nome.section(QLatin1Char(' '), 0, 0)) + QLatin1Char('.') +
                             asciiLower(nome.section(QLatin1Char(' '), -1));
        QString email = user + QString::number(i % 997) + QLatin1Char('@') +
                        (rng() % 5 == 0 ? QStringLiteral("empresa%1.com.br").arg(rng() % 500)
                                        : QString::fromUtf8(pick(rng, kDomains)));
        // About one address in ten is left empty, and about one in 300 copies the previous
        // non-empty address. An empty address never becomes lastEmail, so a copied address is
        // never empty.
        if (rng() % 10 == 0) email.clear();
        if (rng() % 300 == 0 && !lastEmail.isEmpty()) email = lastEmail;  // a few shared addresses
        if (!email.isEmpty()) lastEmail = email;
        return email;
    }

    void add(db::Recordset& people, int i) {
        bool female = false;
        const QString nome = name(female);
        const QString mail = email(nome, i);
        const City& city = pick(rng, kCities);

        people.addNew();
        people.setValue(f.fNumero, i);
        // The name and the unaccented name are both cut to 60 characters, so the two columns hold
        // the same text.
        people.setValue(f.fNome, nome.left(60));
        people.setValue(f.fSem, text_rules::Remove_Acentos(nome.left(60)));
        people.setValue(f.fSexo, female ? QStringLiteral("F") : QStringLiteral("M"));
        people.setValue(f.fLogr, QString::fromUtf8(pick(rng, kStreetTypes)));
        people.setValue(f.fRua, QString::fromUtf8(pick(rng, kStreets)));
        people.setValue(f.fCasa, QString::number(1 + rng() % 3000));
        people.setValue(f.fCompl,
                        rng() % 4 == 0 ? QStringLiteral("AP %1").arg(1 + rng() % 300) : QString());
        people.setValue(f.fCidade, QString::fromUtf8(city.name));
        people.setValue(f.fBairro, QString::fromUtf8(pick(rng, kNeighbourhoods)));
        people.setValue(f.fEstado, QString::fromLatin1(city.state));
        people.setValue(f.fPais, QStringLiteral("BRASIL"));
        // For example, prefix 1 with draws 234 and 567 gives 01234-567: the prefix is padded to
        // two digits and each draw to three.
        people.setValue(f.fCep, QStringLiteral("%1%2-%3")
                                    .arg(city.cepPrefix, 2, 10, QLatin1Char('0'))
                                    .arg(rng() % 1000, 3, 10, QLatin1Char('0'))
                                    .arg(rng() % 1000, 3, 10, QLatin1Char('0')));
        people.setValue(f.fDdd, QString::fromLatin1(city.ddd));
        addPhonesAndDates(people, mail, i);
        people.update();
    }

    void addPhonesAndDates(db::Recordset& people, const QString& mail, int i) {
        // Landlines are a number from 3000 to 8999, a dash and four digits; for example, 3000 +
        // 1234 and a draw of 56 give 4234-0056.
        people.setValue(f.fTel1, QStringLiteral("%1-%2")
                                     .arg(3000 + rng() % 6000)
                                     .arg(rng() % 10000, 4, 10, QLatin1Char('0')));
        people.setValue(f.fTel2, rng() % 5 == 0 ? QStringLiteral("%1-%2")
                                                      .arg(3000 + rng() % 6000)
                                                      .arg(rng() % 10000, 4, 10, QLatin1Char('0'))
                                                : QString());
        // Mobiles put a leading 9 before a number from 6000 to 9999, so 6000 + 123 and a draw of
        // 4567 give 96123-4567.
        people.setValue(f.fCel, QStringLiteral("9%1-%2")
                                    .arg(6000 + rng() % 4000)
                                    .arg(rng() % 10000, 4, 10, QLatin1Char('0')));
        people.setValue(f.fEmail, mail);
        people.setValue(f.fDominio, text_rules::Dominio_Email(mail));
        people.setValue(f.fObs, rng() % 3 == 0 ? QString::fromUtf8(pick(rng, kWords)) : QString());
        // birthDays is the span from 1930-01-01 to 2010-12-31, and the remainder keeps each birth
        // date inside it. All dates are set at midnight UTC.
        people.setValue(f.fNasc,
                        QDateTime(birthFrom.addDays(rng() % birthDays), QTime(0, 0), Qt::UTC));
        people.setValue(f.fCad, QDateTime(regFrom.addDays(rng() % 9000), QTime(0, 0), Qt::UTC));
        people.setValue(f.fSel, rng() % 10 == 0 ? QStringLiteral("S") : QStringLiteral("N"));
        // The registration number is i padded to six digits, so person 42 gets 000042.
        people.setValue(f.fMatricula, QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        people.setValue(f.fAdesao, QDateTime(regFrom.addDays(rng() % 9000), QTime(0, 0), Qt::UTC));
        people.setValue(f.fCampo1, QString::fromUtf8(pick(rng, kJobs)));
    }
};

// Columns are set by position, so these lines depend on the column order of CLIENTES_GRUPOS and
// OCORRENCIAS.
void addGroupsAndOccurrences(db::Recordset& links, db::Recordset& occ, std::mt19937& rng, int i) {
    const int group = int(1 + rng() % 3);
    links.addNew();
    links.setValue(0, i);
    links.setValue(1, group);
    links.update();
    if (rng() % 8 == 0) {
        // A second group is always another one: a repeated link would count the person
        // twice in the groups editor.
        links.addNew();
        links.setValue(0, i);
        // For example, group 3 becomes 1 + (3 + 0) % 3 = 1 or 1 + (3 + 1) % 3 = 2, and group 1
        // becomes 2 or 3, so the second group never equals the first.
        links.setValue(1, int(1 + (group + rng() % 2) % 3));
        links.update();
    }
    if (rng() % 5 == 0) {
        // About one person in five gets one to three occurrences numbered from 1. Each is dated
        // within 7000 days from 2005-01-01, at a random hour and minute.
        const int n = 1 + int(rng() % 3);
        for (int k = 1; k <= n; ++k) {
            occ.addNew();
            occ.setValue(0, i);
            occ.setValue(1, k);
            occ.setValue(2, int(1 + rng() % std::size(kOccurrenceTypes)));
            occ.setValue(3, QString::fromUtf8(pick(rng, kWords)));
            occ.setValue(4, QDateTime(QDate(2005, 1, 1).addDays(rng() % 7000),
                                      QTime(int(rng() % 24), int(rng() % 60)), Qt::UTC));
            occ.update();
        }
    }
}

void fillDemo(db::Database& db, int count, const std::function<void(int)>& progress) {
    // The same count always gives the same seed, so a run with a given count repeats its data on
    // the same standard library; a different count gives different data.
    std::mt19937 rng(20090305u + unsigned(count));
    // All rows go into this one transaction, and commit is reached only after the last person has
    // been added.
    db::Transaction tx(db);
    addOccurrenceTypes(db);
    auto people = db.openRecordset(QStringLiteral("CLIENTES"), db::RecordsetType::Dynaset);
    auto links = db.openRecordset(QStringLiteral("CLIENTES_GRUPOS"), db::RecordsetType::Dynaset);
    auto occ = db.openRecordset(QStringLiteral("OCORRENCIAS"), db::RecordsetType::Dynaset);
    const PersonFields fields(*people);
    PersonMaker maker{rng, fields};
    for (int i = 1; i <= count; ++i) {
        maker.add(*people, i);
        addGroupsAndOccurrences(*links, *occ, rng, i);
        // Progress is reported every 10000 people, so a count under 10000 reports nothing.
        if (progress && i % 10000 == 0) progress(i);
    }
    tx.commit();
}

void finishDemo(db::Database& db, const QList<DroppedIndex>& dropped) {
    for (const DroppedIndex& d : dropped) db.createIndex(d.table, d.index);
    db::ensureInternalIndexes(db);
    // grupo=1 and tipo_ocorrencia=1 point at numbers the fill uses: groups are drawn from 1 to 3,
    // and type 1 is the first type added.
    db.execute(
        QStringLiteral("update PARAMETROS set cidade='SÃO PAULO', estado='SP', pais='BRASIL', "
                       "grupo=1, tipo_ocorrencia=1, "
                       "campo1='Profissão', campo2='Empresa', campo3='Cargo', campo4='Estado "
                       "civ', campo5='Cônjuge', "
                       "campo6='Filhos', campo7='Indicação', campo8='Turma', campo9='Curso', "
                       "campo10='Religião', "
                       "campo11='Hobby', campo12='Camiseta'"));
}

}  // namespace

void makeDemo(const QString& path, int count, const std::function<void(int)>& progress) {
    // An existing file is never overwritten; this error is raised before anything is created.
    if (QFileInfo::exists(path))
        throw db::Error(QStringLiteral("O arquivo '%1' já existe.").arg(path));
    // The database is built at path plus .parcial and renamed at the end, so path appears only
    // once the file is complete. A leftover partial file from an earlier run is removed first.
    const QString part = path + QStringLiteral(".parcial");
    QFile::remove(part);
    Silent feedback;
    if (!db::Cria_Banco(part, {}, feedback)) {
        QFile::remove(part);
        throw db::Error(feedback.last);
    }
    try {
        auto db = db::Database::open(part);
        {
            // Made whole here: its rows are nobody's change, and a journal of every one of them
            // would double the file.
            db::Unjournaled quiet(*db);
            const QList<DroppedIndex> dropped = dropIndexes(*db);
            fillDemo(*db, count, progress);
            finishDemo(*db, dropped);
        }
        db->close();
        // Keep the planner's statistics with the file.
        {
            // The file is opened again, after the connection that filled it is closed, only to run
            // optimize.
            auto again = db::Database::open(part);
            again->optimize();
        }
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    // If the rename fails, the partial file is removed too, so neither name is left behind.
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw db::Error(QStringLiteral("Não foi possível gravar '%1'.").arg(path));
    }
}

}  // namespace tools
