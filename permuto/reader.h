#pragma once
// The reader of contact files: the block reader every program shares (ground/codec/line_reader.h)
// with Permuto's longest line and its words for a file that is no contact file.
#include <QString>

#include "ground/codec/line_reader.h"

namespace permuto {

using codec::Encoding;
using codec::Line;
QString encodingName(Encoding e);

class ContactsReader : public codec::LineReader {
  public:
    // A line longer than this (bytes) is cut: more than any photo a card carries unfolded.
    static constexpr qsizetype kMaxLine = 16 << 20;

    // Reads from in's current position; the device stays open and owned by the caller.
    explicit ContactsReader(QIODevice& in);
};

}  // namespace permuto
