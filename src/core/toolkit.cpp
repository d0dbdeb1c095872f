#include "core/toolkit.h"

#include "core/router.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QScrollBar>
#include <QToolTip>

QColor ToQColor(Colour c)
{
    if (c == clDefault)
        return {};
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// ---------------------------------------------------------------------------
// TPanel
// ---------------------------------------------------------------------------
TPanel::TPanel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
}

void TPanel::setCaption(const QString &text)
{
    if (m_caption == text)
        return;
    m_caption = text;
    update();
}

void TPanel::setColour(Colour c)
{
    m_colour = c;
    if (c == clDefault) {
        setAutoFillBackground(false);
        setPalette(QPalette());
    } else {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, ToQColor(c));
        setPalette(pal);
        setAutoFillBackground(true);
    }
    update();
}

void TPanel::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    if (m_caption.isEmpty())
        return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, m_caption);
}

void TPanel::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_pressed = true;
    QFrame::mousePressEvent(e);
}

void TPanel::mouseReleaseEvent(QMouseEvent *e)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    QFrame::mouseReleaseEvent(e);
    if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

void TPanel::mouseDoubleClickEvent(QMouseEvent *e)
{
    QFrame::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        emit doubleClicked();
}

// ---------------------------------------------------------------------------
// TStatusLine
// ---------------------------------------------------------------------------
TStatusLine::TStatusLine(QWidget *parent) : QStatusBar(parent), m_label(new QLabel(this))
{
    m_label->setObjectName(QStringLiteral("frontstbtext"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!Settings.MonospaceFont.isEmpty())
        f.setFamily(Settings.MonospaceFont);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    m_label->setFont(f);
    setSizeGripEnabled(false);
    // A permanent widget is not hidden by the status tips of menu hovers.
    addPermanentWidget(m_label, 1);
    setFixedHeight(23);
}

void TStatusLine::setText(const QString &text)
{
    m_label->setText(text);
}

QString TStatusLine::text() const
{
    return m_label->text();
}

// ---------------------------------------------------------------------------
// TCheckGroup
// ---------------------------------------------------------------------------
TCheckGroup::TCheckGroup(QWidget *parent) : QGroupBox(parent), m_group(new QButtonGroup(this))
{
    m_group->setExclusive(false);
    // idClicked comes from user clicks (and click()), not from setChecked.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { emit itemClick(id); });
    setLayout(new QGridLayout);
    layout()->setContentsMargins(4, 2, 4, 2);
    layout()->setSpacing(0);
}

void TCheckGroup::setItems(const QStringList &items)
{
    m_items = items;
    rebuild();
}

void TCheckGroup::setColumns(int n)
{
    m_columns = qMax(1, n);
    rebuild();
}

void TCheckGroup::rebuild()
{
    QList<bool> states;
    for (QCheckBox *b : m_boxes) {
        states << b->isChecked();
        m_group->removeButton(b);
        delete b;
    }
    m_boxes.clear();
    auto *grid = static_cast<QGridLayout *>(layout());
    const int rows = (int(m_items.size()) + m_columns - 1) / m_columns;
    for (int i = 0; i < m_items.size(); ++i) {
        auto *b = new QCheckBox(m_items.at(i), this);
        b->setObjectName(objectName() + QStringLiteral("_item") + QString::number(i));
        if (i < states.size())
            b->setChecked(states.at(i));
        m_group->addButton(b, i);
        grid->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
        m_boxes << b;
    }
}

int TCheckGroup::count() const
{
    return int(m_boxes.size());
}

QCheckBox *TCheckGroup::item(int index) const
{
    return index >= 0 && index < m_boxes.size() ? m_boxes.at(index) : nullptr;
}

bool TCheckGroup::checked(int index) const
{
    QCheckBox *b = item(index);
    return b && b->isChecked();
}

void TCheckGroup::setChecked(int index, bool on)
{
    if (QCheckBox *b = item(index))
        b->setChecked(on);
}

bool TCheckGroup::itemEnabled(int index) const
{
    QCheckBox *b = item(index);
    return b && b->isEnabled();
}

void TCheckGroup::setItemEnabled(int index, bool on)
{
    if (QCheckBox *b = item(index))
        b->setEnabled(on);
}

void TCheckGroup::setItemColour(int index, Colour c)
{
    if (QCheckBox *b = item(index))
        Toolkit::SetFontColour(b, c);
}

// ---------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------
namespace Toolkit {

void bindCheckClick(QAbstractButton *button, std::function<void()> handler)
{
    QObject::connect(button, &QAbstractButton::toggled, button,
                     [handler = std::move(handler)](bool) { Router::guarded(handler); });
}

void bindClick(QAbstractButton *button, std::function<void()> handler)
{
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [handler = std::move(handler)](bool) { Router::guarded(handler); });
}

void bindClick(QAction *action, std::function<void()> handler)
{
    QObject::connect(action, &QAction::triggered, action,
                     [handler = std::move(handler)](bool) { Router::guarded(handler); });
}

void bindItemClick(TCheckGroup *group, std::function<void(int)> handler)
{
    QObject::connect(group, &TCheckGroup::itemClick, group,
                     [handler = std::move(handler)](int i) { Router::guarded([&] { handler(i); }); });
}

void bindScrollChange(QScrollBar *bar, std::function<void()> handler)
{
    QObject::connect(bar, &QScrollBar::valueChanged, bar,
                     [handler = std::move(handler)](int) { Router::guarded(handler); });
}

void bindClick(TPanel *panel, std::function<void()> handler)
{
    QObject::connect(panel, &TPanel::clicked, panel,
                     [handler = std::move(handler)] { Router::guarded(handler); });
}

void SetChecked(QAbstractButton *button, bool on)
{
    button->setChecked(on);
}

void SetPosition(QScrollBar *bar, int position)
{
    bar->setValue(position);   // clamps; valueChanged only on a change
}

void SetPlainText(QLabel *label, const QString &text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

void SetFontColour(QWidget *w, Colour c)
{
    QPalette pal = w->palette();
    const QColor q = c == clDefault ? QApplication::palette(w).color(QPalette::WindowText) : ToQColor(c);
    pal.setColor(QPalette::WindowText, q);
    pal.setColor(QPalette::Text, q);
    pal.setColor(QPalette::ButtonText, q);
    w->setPalette(pal);
}

namespace {

class HintTimingStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return HintPauseMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Shows a widget's hint for the hide pause instead of the toolkit's own time.
class HintDuration : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || w->toolTip().isEmpty())
            return false;
        auto *help = static_cast<QHelpEvent *>(event);
        QToolTip::showText(help->globalPos(), w->toolTip(), w, {}, HintHidePauseMs);
        return true;
    }
};

} // namespace

void InstallHintTiming()
{
    static QPointer<QObject> installed;
    if (installed || !qApp)
        return;
    QApplication::setStyle(new HintTimingStyle);
    auto *filter = new HintDuration(qApp);
    qApp->installEventFilter(filter);
    installed = filter;
}

void InstallExceptionMessageBox()
{
    Router::setExceptionReporter([](const QString &text) {
        if (!qApp)
            return;
        QMessageBox box(QMessageBox::Critical, Windows.WindowTitle, text, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.setObjectName(QStringLiteral("exceptionbox"));
        box.exec();
    });
}

} // namespace Toolkit
