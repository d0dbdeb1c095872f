// Binding of the live front-panel components and their key, wheel, focus
// and mouse handling.
#include "panel/frontlive.h"

#include "core/text_formats.h"
#include "core/router.h"
#include "panel/front_window.h"
#include "core/toolkit.h"
#include "ui_PsuFrontpF.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>

namespace {
// The live part that instance() hands out. Each constructor sets it, so the newest FrontLive wins,
// and a destructor clears it only while it still points at that object.
FrontLive *TheLive = nullptr;
} // namespace

FrontLive *FrontLive::instance()
{
    // Null before any FrontLive is built and after the current one is destroyed; Live() in
    // frontp_live.cpp relies on this null to build one on first use.
    return TheLive;
}

// The window is the QObject parent, so Qt deletes this object together with the window.
FrontLive::FrontLive(TPsuFrontpF *window) : QObject(window), w(window)
{
    TheLive = this;
    bind();
}

FrontLive::~FrontLive()
{
    // The check keeps a newer instance registered if an older one is destroyed after it.
    if (TheLive == this)
        TheLive = nullptr;
}

// Runs once, from the constructor. It sets the fixed colours, icons and table layout, connects the
// handlers, and caches the widget pointers that eventFilter compares against.
void FrontLive::bind()
{
    auto *ui = w->ui;

    // The black display panels with their display colour.
    ui->panelv->setColour(0x000000);
    ui->panela->setColour(0x000000);
    for (QLabel *l : {ui->statv, ui->stata, ui->statp, ui->statr})
        Toolkit::SetFontColour(l, Panel::DisplayColour);
    for (TPanel *p : {ui->voltbarp, ui->ampbarp, ui->wattbarp})
        p->setColour(Panel::DisplayColour);
    for (QLineEdit *e : {ui->volted, ui->amped, ui->watted}) {
        QPalette pal = e->palette();
        pal.setColor(QPalette::Text, ToQColor(Panel::DisplayColour));
        e->setPalette(pal);
    }
    for (QLabel *l : {ui->vliml, ui->aliml, ui->wliml})
        Toolkit::SetFontColour(l, Panel::Yellow);
    // Pictures of the output menu item.
    auto dot = [](Colour c) {
        // Each icon is a 12-pixel filled circle with a black outline, inset 2 pixels in a
        // transparent 16x16 pixmap.
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(ToQColor(c));
        p.setPen(Qt::black);
        p.drawEllipse(2, 2, 12, 12);
        return QIcon(pm);
    };
    ui->enabledoutmn->setIcon(dot(Panel::OutputOnColour));
    ui->disabledoutmn->setIcon(dot(Panel::Grey));
    // The output menu item starts with the off picture.
    ui->OutputMN->setIcon(ui->disabledoutmn->icon());

    // The five bars use BarChange's indexes: 0 volt, 1 amp, 2 pow, 3 neg amp, 4 neg pow.
    for (int i = 0; i < 5; ++i) {
        QScrollBar *b = bar(i);
        Toolkit::bindScrollChange(b, [this, i] { BarChange(i); });
        // actionTriggered comes only from the user (keys, mouse, wheel on the
        // bar) and just before the bar's value changes.
        connect(b, &QAbstractSlider::actionTriggered, this, [this, b](int) {
            // m_userBar names the moving bar only until the event loop runs again. The queued call
            // clears it after the value change that follows, so while that change is handled it is
            // set, and afterwards it is null again.
            m_userBar = b;
            QMetaObject::invokeMethod(this, [this] { m_userBar = nullptr; }, Qt::QueuedConnection);
        });
    }

    Toolkit::bindCheckClick(ui->output, [this] { OutputToggled(); });
    Toolkit::bindItemClick(ui->outsgb, [this](int i) { outsgbItemClick(i); });
    Toolkit::bindItemClick(ui->relaygb, [this](int i) { relaygbItemClick(i); });
    Toolkit::bindItemClick(ui->powersinkgb, [this](int i) { powersinkgbItemClick(i); });
    // All three check boxes share one handler.
    for (QCheckBox *box : {ui->rsdPsCb, ui->interPsCb, ui->outPsCb})
        Toolkit::bindCheckClick(box, [this] { rsdPsCbChange(); });

    // The statistics table: headings, row names, alignment, fonts, colours.
    QTableWidget *grid = ui->StatSG;
    // Row 0 holds the headings and column 0 the row names, which leaves a 5-row by 4-column block
    // of value cells.
    grid->setRowCount(6);
    grid->setColumnCount(5);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->verticalHeader()->setMinimumSectionSize(18);
    grid->verticalHeader()->setDefaultSectionSize(28);
    grid->horizontalHeader()->setDefaultSectionSize(96);
    grid->setColumnWidth(0, 100);
    const QStringList heads = {QString(), QStringLiteral("Min"), QStringLiteral("Mean"), QStringLiteral("Max"),
                               QStringLiteral("Pk-Pk")};
    const QStringList names = {QString(), QStringLiteral("Voltage V"), QStringLiteral("Current A"),
                               QStringLiteral("Resistance Ω"), QStringLiteral("Power W"), QStringLiteral("Energy ?h")};
    // Indexed by row. Row 0 is the heading row, so its 0 is never used on a value cell.
    const Colour rowColour[6] = {0, ColourVolt, ColourAmp, ColourOhm, ColourWatt, ColourEnergy};
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 5; ++col) {
            // For example, (0,2) gets "Mean" centred, (3,0) gets "Resistance Ω", and (3,2) is an
            // empty right-aligned fixed-font cell in ColourOhm. The (0,0) corner is empty and
            // keeps the default alignment.
            auto *item = new QTableWidgetItem(row == 0 ? heads[col] : col == 0 ? names[row] : QString());
            if (row == 0 && col > 0)
                item->setTextAlignment(Qt::AlignCenter);
            else if (row > 0 && col > 0) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                item->setForeground(ToQColor(rowColour[row]));
                item->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            }
            grid->setItem(row, col, item);
        }

    // Null when no child has this name. QPointer also becomes null if the button is deleted later.
    m_trigb = w->findChild<QWidget *>(QStringLiteral("trigb"));

    // Keys, wheel and focus of the edits, clicks on the labels. The filter
    // works on these pointers only (it may see events while the window is
    // being destroyed).
    for (int i = 0; i < 5; ++i) {
        // Edits 0–2 are volted, amped and watted; 3 and 4 are the sink edits.
        m_edits[i] = edit(i);
        m_edits[i]->installEventFilter(this);
    }
    m_spointsl = ui->spointsl;
    m_sruntime = ui->sruntime;
    m_psuwebinfl = ui->psuwebinfl;
    m_psustatusl = ui->psustatusl;
    m_psuinfost = ui->psuinfost;
    for (QWidget *l : {m_spointsl, m_sruntime, m_psuwebinfl, m_psustatusl, m_psuinfost})
        l->installEventFilter(this);
}

// Returning true swallows the event and false passes it on to the widget. Events of any type not
// listed below always pass through.
bool FrontLive::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::Wheel
        && type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::MouseButtonPress
        && type != QEvent::MouseButtonDblClick)
        return false;
    if (type == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const int key = k->key();
        // Only the five edits handle keys; a key press on a label matches none of them and is
        // passed on.
        for (int i = 0; i < 5; ++i) {
            QLineEdit *e = m_edits[i];
            if (watched != e)
                continue;
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Shift counts when either the ShiftHeld flag or the event's own modifier says so.
                const bool shift = ShiftHeld || (k->modifiers() & Qt::ShiftModifier);
                // Edits 0–2 are set-points and 3–4 are sink edits, so edit 4 becomes sink index 1
                // (power).
                if (i < 3)
                    Router::guarded([this, i, shift] { SetpointEnter(i, shift); });
                else
                    Router::guarded([this, i] { SinkEnter(i - 3); });
                return true;
            }
            if (k->modifiers() & Qt::AltModifier)
                return true;   // Alt+letter belongs to the keyboard actions, never to the text
            const QString text = k->text();
            // Multi-character text, empty text and Ctrl or Meta shortcuts are left to the edit.
            if (text.size() != 1 || (k->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
                return false;
            const QChar ch = text.at(0);
            if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
                return false;   // editing and navigation keys
            // Non-ASCII characters count as 0. If the filter returns the same character, the edit
            // types it as usual. A different non-zero character is inserted in its place and the
            // original is swallowed, and 0 swallows the key.
            const char filtered = ch.unicode() < 0x80 ? FloatKeyFilter(static_cast<char>(ch.unicode())) : 0;
            if (filtered == static_cast<char>(ch.unicode()))
                return false;
            if (filtered != 0)
                e->insert(QString(QLatin1Char(filtered)));
            return true;
        }
        return false;
    }

    if (type == QEvent::Wheel) {
        for (int i = 0; i < 3; ++i)
            if (watched == m_edits[i]) {
                // Only edits 0–2 take the wheel; on the sink edits the event goes on to the
                // widget. The event is swallowed even when the vertical delta is 0.
                const int dy = static_cast<QWheelEvent *>(event)->angleDelta().y();
                if (dy != 0)
                    Router::guarded([this, i, dy] { Wheel(i, dy); });
                return true;
            }
        return false;
    }

    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        for (int i = 0; i < 3; ++i)
            if (watched == m_edits[i])
                m_editTag[i] = type == QEvent::FocusIn ? clDefault : 0;
        return false;
    }

    // Clicks on the labels of the statistics and information pages.
    const bool dbl = type == QEvent::MouseButtonDblClick;
    if (watched == m_spointsl && !dbl)
        Router::guarded([this] { spointslClick(); });
    else if (watched == m_sruntime && dbl)
        Router::guarded([this] { clearstatmnClick(); });
    else if (watched == m_psuwebinfl || watched == m_psustatusl)
        Router::guarded([this, dbl] { dbl ? psuwebinflDblClick() : psuwebinflClick(); });
    else if (watched == m_psuinfost && dbl)
        Router::guarded([this] { psuinfostDblClick(); });
    // Label clicks always go on to the label as well.
    return false;
}
