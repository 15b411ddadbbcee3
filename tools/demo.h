#pragma once
#include <QString>
#include <functional>

namespace tools {

// Fills a new registry database at path with count realistic people (deterministic for a given
// count), spread over the three starting groups, with occurrences of a few kinds. The file is
// built beside path and renamed into place only when complete. Throws db::Error.
void makeDemo(const QString& path, int count, const std::function<void(int done)>& progress = {});

}  // namespace tools
