#pragma once
// The list of accepted e-mail endings, shared by Telmora and Vintrop. This library links
// nothing but QtCore, so the extraction tool can take it without the rest of the program.
#include <QString>

namespace text_rules {

// ".COM.EDU.GOV.NET.BIZ.ORG.TV" followed by the 245 two-letter country endings, each after a ".".
const QString& acceptedEmailEndings();

// Whether the text after the last "." of an address is an accepted ending (with or without its
// leading "."). An ending shorter than two characters is never accepted.
bool Terminacao_Valida(const QString& ending);

}  // namespace text_rules
