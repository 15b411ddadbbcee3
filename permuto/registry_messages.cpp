/*
 * Builds the Portuguese texts shown after an import: one refused line, the summary of an import's
 * counts with the notes that follow it, and the observation note kept for a value that did not fit
 * a person's fields.
 */
#include <QString>

#include "permuto/registry.h"

namespace permuto {

// ---- What an import says ----------------------------------------------------------------------

QString Recusa::texto() const {
    return QStringLiteral("linha %1: %2").arg(linha).arg(motivo);
}

QString ResultadoImportacao::mensagem() const {
    // Bytes that are no text leave no counts worth showing, so only the reason is given, with a
    // carriage return before the closing sentence.
    if (naoTexto) return erro + QStringLiteral("\rNada foi importado.");
    QString m = QStringLiteral(
                    "%1 incluído(s), %2 atualizado(s), %3 já existente(s) não "
                    "importado(s), %4 recusado(s).")
                    .arg(incluidos)
                    .arg(atualizados)
                    .arg(pulados)
                    .arg(recusados);
    if (fotos) m += QStringLiteral(" %1 foto(s) gravada(s).").arg(fotos);
    if (comSobra)
        m += QStringLiteral(
                 " %1 pessoa(s) gravada(s) sem parte do que o arquivo traz (não coube nos campos); "
                 "o que ficou de fora está na lista.")
                 .arg(comSobra);
    if (cancelado) m = QStringLiteral("Importação cancelada. ") + m;
    // The error prefix goes in after the cancel prefix, so both give "A leitura do arquivo parou:
    // <erro>\rImportação cancelada. <counts>".
    if (!erro.isEmpty()) m = QStringLiteral("A leitura do arquivo parou: ") + erro + u'\r' + m;
    return m;
}

QString motivoSobra(const QString& deixado) {
    return QStringLiteral("ficou de fora: ") + deixado;
}

}  // namespace permuto
