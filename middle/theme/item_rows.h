#pragma once
// Rows of a list tall enough for the text they show. A view's rows are as tall as its font's
// height, and accented capitals rise to the very top of it: drawn clipped to the row, "INÊS" read
// "INES" and "ARAÚJO" "ARAUJO", and the top row lost its upper half under the frame. Rows made
// here keep a margin above and below the text.
class QAbstractItemView;

namespace theme {

// Gives view's rows room above and below their text (the view owns the delegate it gets).
void roomyRows(QAbstractItemView* view);

// The height of a row of text in a font of height fontHeight and ascent fontAscent.
int roomyRowHeight(int fontHeight, int fontAscent);

}  // namespace theme
