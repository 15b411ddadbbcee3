#pragma once
// The system's reasons for a failed open, read or write, as the user reads them: a Portuguese
// text for the common ones, with the system's own words after it.
#include <QString>

namespace vintrop {

// `systemText` is what the system said ("Permission denied"); an unknown or empty text is
// returned as it is.
QString systemErrorText(const QString& systemText);

}  // namespace vintrop
