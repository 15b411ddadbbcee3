/*
 * Loads the black list from a text file and answers whether an address may pass it. Each field
 * read by FieldReader is decoded, trimmed and lower-cased. "@domain" entries go into a set that is
 * matched exactly against the part after the first "@". "@@word" entries are searched for as
 * substrings, and a bare "@@" rejects everything. createBlackListFile writes the commented
 * template that editing starts from.
 */
#include "extractor/lista_negra.h"

#include <QFile>
#include <QSaveFile>

#include "extractor/field_reader.h"
#include "extractor/text_codec.h"

namespace vintrop {

void ListaNegra::clear() {
    entries_.clear();
    domains_.clear();
    words_.clear();
    rejectAll_ = false;
    ignored_ = 0;
    error_.clear();
}

void ListaNegra::addEntry(const QString& field) {
    // Only a '#' in the very first character marks a comment.
    if (field.startsWith(u'#')) return;
    // Blanks typed after an entry would keep it from ever matching anything.
    const QString trimmed = trimBlanks(field);
    if (trimmed.isEmpty()) return;
    // Past the cap, entries are only counted in ignored_.
    if (entries_.size() >= kMaxBlackListEntries) {
        ++ignored_;
        return;
    }
    const QString entry = trimmed.toLower();
    entries_.append(entry);
    if (entry.startsWith(QLatin1String("@@"))) {
        const QString word = entry.mid(2);
        if (word.isEmpty())
            rejectAll_ = true;
        else
            words_.append(word);
    } else if (entry.startsWith(u'@')) {
        domains_.insert(entry.mid(1));
    }
}

bool ListaNegra::Carrega_Lista_Negra(const QString& path) {
    // A missing file loads as an empty list; on a read error, the entries read so far stay loaded.
    clear();
    if (!QFile::exists(path)) return true;
    FieldReader reader;
    if (!reader.open(path)) {
        error_ = reader.errorString();
        return false;
    }
    Field field;
    while (reader.next(field)) addEntry(decodeText(field.bytes, reader.encoding()));
    if (reader.failed()) {
        error_ = reader.errorString();
        return false;
    }
    return true;
}

bool ListaNegra::Nao_na_Lista_Negra(QStringView text) const {
    if (entries_.isEmpty()) return true;
    if (rejectAll_) return false;
    if (!domains_.isEmpty()) {
        const qsizetype at = text.indexOf(u'@');
        const QStringView domain = at < 0 ? QStringView() : text.sliced(at + 1);
        if (domains_.contains(domain.toString())) return false;
    }
    for (const QString& word : words_)
        if (text.contains(word)) return false;
    return true;
}

bool ListaNegra::Nao_na_Lista_Negra(QByteArrayView address) const {
    if (entries_.isEmpty()) return true;
    return Nao_na_Lista_Negra(QStringView(QString::fromLatin1(address)));
}

bool createBlackListFile(const QString& path) {
    static const char16_t* const lines[] = {
        u"# Linhas começadas com # são comentários",
        u"# Coloque @dominio     para eliminar todos emails do dominio. Exemplo: @exemplo.com.br",
        u"# Coloque @@palavra     para eliminar todos emails que contenham a \"palavra\"",
        u"# Coloque uma entrada por linha e salve o arquivo.",
        u"# Após salvar, clique em Recarregar Lista Negra ou reinicie o programa.",
        u"# A lista é carregada no inicio do programa.",
    };
    QByteArray bytes;
    for (const char16_t* line : lines) {
        appendWindows1252(bytes, QStringView(line));
        bytes.append("\r\n");
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial list.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace vintrop
