#include "shell/wire_live.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>

#include "db/connection.h"
#include "db/photos.h"
#include "middle/frame/frame.h"
#include "middle/frame/photo_files.h"
#include "people/person_screen.h"
#include "people/photos_panel.h"
#include "reference/editor_base.h"
#include "shell/frm_entrada.h"
#include "shell/wire.h"

namespace shell {

namespace {
bool peopleTable(const QString& t) {
    return t == QLatin1String("CLIENTES") || t == QLatin1String("CLIENTES_GRUPOS") ||
           t == QLatin1String("OCORRENCIAS");
}
}  // namespace

LiveDesk::LiveDesk(frmEntrada& w) : QObject(&w), w_(w) {
    retry_.setInterval(400);
    connect(&retry_, &QTimer::timeout, this, &LiveDesk::apply);
    // Desks come and go without a word when they fail: the count is asked again now and then.
    desks_.setInterval(3000);
    connect(&desks_, &QTimer::timeout, this, &LiveDesk::countDesks);
    connect(&w.selection(), &selection::Selection::changed, this, &LiveDesk::attach);
    // Nothing of a database outlives it: the next one is listened to when it opens.
    w.connection().onClosing(this, [this] { detach(); });
}

void LiveDesk::detach() {
    attachedTo_ = nullptr;
    live_.reset();
    if (!sharedFolder_.isEmpty()) frame::sharePhotoFolder(sharedFolder_, nullptr);
    sharedFolder_.clear();
    recount_ = reload_ = photos_ = false;
    retry_.stop();
    desks_.stop();
    if (lblOutrosComputadores_) w_.statusBar()->hide();
}

LiveDesk::~LiveDesk() = default;

QString LiveDesk::othersText(int n) {
    if (n < 0) return QStringLiteral("Sem notícias dos outros computadores");
    if (n == 0) return QStringLiteral("Nenhum outro computador com este banco de dados aberto");
    if (n == 1) return QStringLiteral("1 outro computador com este banco de dados aberto");
    return QStringLiteral("%1 outros computadores com este banco de dados aberto").arg(n);
}

void LiveDesk::attach() {
    // Called while the database opens, before the connection counts it as open.
    db::Database* d = w_.connection().database();
    // The same database (a filter replaced the selection): nothing to do. Another one may sit
    // where the last one was, so the listener is asked, not the address.
    if (d == attachedTo_ && (live_ ? live_->listensTo(*d) : sharedFolder_.isEmpty())) return;
    detach();
    attachedTo_ = d;
    // The photos of a server registry are the server's; this desk's folder keeps copies.
    if (d) {
        try {
            if (auto store = db::PhotoStore::of(*d)) {
                sharedFolder_ =
                    frame::Pasta_Imagens(w_.connection().path(), w_.context().folders.dataFolder);
                frame::sharePhotoFolder(sharedFolder_, store);
            }
        } catch (const db::Error&) {
            // Without an answer the desk shows the copies it has.
        }
    }
    if (d) live_ = db::LiveChanges::listen(*d);
    if (!live_) return;
    connect(live_.get(), &db::LiveChanges::changed, this, &LiveDesk::heard);
    connect(live_.get(), &db::LiveChanges::deskArrived, this, &LiveDesk::countDesks);
    connect(live_.get(), &db::LiveChanges::otherDesksCounted, this, &LiveDesk::showDesks);
    // What happened while the server was away is unknown: everything is read again.
    connect(live_.get(), &db::LiveChanges::resumed, this, [this] {
        recount_ = reload_ = photos_ = true;
        refreshChoosers(w_);
        apply();
    });
    if (!lblOutrosComputadores_) {
        lblOutrosComputadores_ = new QLabel(&w_);
        lblOutrosComputadores_->setObjectName(QStringLiteral("lblOutrosComputadores"));
        w_.statusBar()->addPermanentWidget(lblOutrosComputadores_);
    }
    w_.statusBar()->show();
    showDesks(live_->otherDesks());  // the server has just answered the open: asked at once
    desks_.start();
}

void LiveDesk::countDesks() {
    if (live_) live_->countOtherDesks();  // answered in showDesks
}

void LiveDesk::showDesks(int n) {
    if (!live_ || !lblOutrosComputadores_) return;
    const QString text = othersText(n);
    // In the colours of the window's own captions (the theme may have changed since).
    QPalette p = lblOutrosComputadores_->palette();
    p.setColor(QPalette::WindowText,
               w_.screen().widgets().lblCampo[0]->palette().color(QPalette::WindowText));
    lblOutrosComputadores_->setPalette(p);
    lblOutrosComputadores_->setText(text);
    lblOutrosComputadores_->setAccessibleName(text);
}

bool LiveDesk::screenBusy() const {
    // A window over the main one works on the selection (or asks something): it is left alone.
    if (QApplication::activeModalWidget()) return true;
    const people::PersonScreen& s = w_.screen();
    if (s.isNew() || s.widgets().cmdGravar->isEnabled()) return true;
    QPushButton* occurrence = w_.frameWidgets().cmdOcorrenciasSalvar;
    return occurrence->isEnabled() && occurrence->isVisibleTo(&w_);
}

void LiveDesk::heard(const QList<db::LiveChange>& changes) {
    if (w_.connection().database() != attachedTo_) {
        attach();  // another database since
        return;
    }
    bool choosers = false;
    const qint64 shown = w_.screen().widgets().lblNseq->text().toLongLong();
    for (const db::LiveChange& c : changes) {
        if (c.own) continue;
        if (c.table == QLatin1String("CLIENTES") && c.action != u'U') recount_ = true;
        if (peopleTable(c.table) && shown > 0 && !reload_)
            reload_ = live_->touched(c.operation, shown);
        if (c.table == QLatin1String("GRUPOS") || c.table == QLatin1String("TIPO_OCORRENCIA") ||
            c.table == QLatin1String("LOGRADOUROS"))
            choosers = true;
        if (c.table == QLatin1String("TELMORA_FOTOS")) photos_ = true;
    }
    if (choosers) {
        refreshChoosers(w_);
        // An editor open over the window shows the other desk's rows too.
        if (auto* editor = qobject_cast<reference::EditorBase*>(QApplication::activeModalWidget()))
            editor->refreshList();
    }
    apply();
}

void LiveDesk::apply() {
    if (!recount_ && !reload_ && !photos_) {
        retry_.stop();
        return;
    }
    if (screenBusy()) {
        if (!retry_.isActive()) retry_.start();
        return;
    }
    retry_.stop();
    try {
        if (recount_ || reload_) followPeople();
        if (photos_)
            if (auto* panel = w_.findChild<people::PhotoPanel*>())
                panel->showAgain(panel->photoNumber());
    } catch (const db::Error&) {
        // The server went away meanwhile: the next move or save says so.
    }
    recount_ = reload_ = photos_ = false;
}

void LiveDesk::followPeople() {
    selection::Selection& sel = w_.selection();
    people::PersonScreen& screen = w_.screen();
    db::Recordset* rs = sel.recordset();
    if (!rs) return;
    const QString shown = screen.widgets().lblNseq->text();
    if (recount_) {
        // The people of the selection read again, and the one shown found among them; a person
        // deleted at the other desk gives its place to the next one.
        const int at = std::max(0, sel.position());
        sel.requery();
        screen.Verif_tot_reg();
        if (sel.count() == 0) {
            screen.Limpa_Tela();
            screen.Mostra_Campos(false);
            return;
        }
        bool found = false;
        if (!shown.isEmpty()) found = sel.findFirst(QStringLiteral("numero=") + shown);
        if (!found) sel.setPosition(std::min(at, sel.count() - 1));
    }
    live_->forgetRowsRead();  // nothing is typed here: what is shown is read anew
    screen.Carrega_Pessoa(true);
}

void wireLive(frmEntrada& w) {
    new LiveDesk(w);
}

}  // namespace shell
