/*
 * Puts a captionless check box or option button beside a word-wrapping label that serves as its
 * caption, both inside a new row widget that wrapCaption returns. The label is the button's buddy,
 * so its mnemonic reaches the button. It also watches the button's events and follows its enabled
 * state. A mouse release on the label clicks the button, so the caption acts as part of the
 * button.
 */
#include "middle/theme/wrapped_caption.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace theme {

namespace {

class WrappedCaption : public QLabel {
  public:
    WrappedCaption(const QString& caption, QAbstractButton* button, QWidget* parent)
        : QLabel(caption, parent), button_(button) {
        setWordWrap(true);
        setBuddy(button);
        button->installEventFilter(this);
    }

  protected:
    // The click happens only while the button is enabled, so a greyed choice cannot be changed
    // through its caption.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (button_->isEnabled()) button_->click();
    }
    // Only the button's EnabledChange is acted on, and every event still passes on to QLabel's
    // filter, so the button keeps receiving all its events.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == button_ && event->type() == QEvent::EnabledChange)
            setEnabled(button_->isEnabled());
        return QLabel::eventFilter(watched, event);
    }

  private:
    QAbstractButton* button_;
};

}  // namespace

QWidget* wrapCaption(QAbstractButton* button, const QString& caption, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(button->objectName() + QStringLiteral("_linha"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    button->setParent(row);
    button->setText(QString());
    // The '&' marks are stripped so a screen reader hears "Sim" rather than "&Sim", while the
    // label keeps the mnemonic.
    button->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    h->addWidget(button, 0, Qt::AlignTop);
    h->addWidget(new WrappedCaption(caption, button, row), 1);
    return row;
}

}  // namespace theme
