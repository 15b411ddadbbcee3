#pragma once
// Names a screen reader hears for the program's choosers. On Linux Qt names a chooser
// (QComboBox) by the item it shows, whatever name or label it was given: a chooser of label
// sheets was heard as "Pimaco 6180", never as "Modelo de folha". Installed once, the choosers of
// every window are named like any other control: the accessible name given, else the label that
// names it (its buddy); the item shown stays the chooser's value.
class QWidget;
class QString;

namespace theme {

void installAccessibleNames();

// The text a label gives the control it names (its buddy) in the control's window, without the
// "&" of its shortcut; empty when no label names it.
QString buddyCaption(const QWidget* control);

// A caption as it is read: without the "&" that marks its shortcut ("&&" is an "&").
QString withoutShortcutMark(const QString& text);

}  // namespace theme
