/*
 * Builds the small widgets the windows are made of and wires them to handlers. TPanel is a raised
 * frame with a centred caption, an optional background and click signals; TStatusLine shows one
 * line in a fixed-width font; TCheckGroup lays out check boxes in a grid and reports clicks by
 * index. The bind functions connect a widget's signal to a handler run through Router::guarded,
 * and the install functions set hint timing, pictured menu-bar captions and the exception message
 * box.
 */
#include "core/toolkit.h"

#include "core/router.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>

// Unpacks the $BBGGRR value, red in the low byte: 0x563412 gives red 0x12, green 0x34, blue 0x56.
// clDefault gives an invalid QColor instead.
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
    // clDefault drops the panel's own colour and turns auto-fill off so the parent's background
    // shows; any other colour fills the Window role behind the frame.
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
    // The frame is drawn first so the caption lies on top, centred on one line inside the frame's
    // contents rectangle.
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
    // A click needs a left press and a left release inside the panel; m_pressed is cleared on
    // every release, so pressing inside and releasing outside emits nothing.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    QFrame::mouseReleaseEvent(e);
    if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

void TPanel::mouseDoubleClickEvent(QMouseEvent *e)
{
    // QWidget's default double-click handling calls mousePressEvent, so m_pressed is set again and
    // the next release also clicks: a double click gives clicked, doubleClicked, clicked.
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
    // The system fixed font, with Settings.MonospaceFont as family when set; the hint and fixed
    // pitch keep a fixed-width fallback.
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
    emit textSet(text);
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
    layout()->setContentsMargins(2, 2, 2, 2);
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

// Recreates one box per item, keeping check states by index; an item beyond the old count starts
// unchecked, and enabled states and colours are lost. With 5 items and 2 columns the boxes go to
// rows 0, 0, 1, 1, 2 and columns 0, 1, 0, 1, 0.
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
    for (int i = 0; i < m_items.size(); ++i) {
        auto *b = new QCheckBox(m_items.at(i), this);
        b->setObjectName(objectName() + QStringLiteral("_item") + QString::number(i));
        if (i < states.size())
            b->setChecked(states.at(i));
        // The button id is the index, so itemClick carries the item's index.
        m_group->addButton(b, i);
        // Row by row: the first row holds the first `columns` items.
        grid->addWidget(b, i / m_columns, i % m_columns);
        m_boxes << b;
    }
}

int TCheckGroup::count() const
{
    return int(m_boxes.size());
}

QCheckBox *TCheckGroup::item(int index) const
{
    // An index out of range gives nullptr, so the accessors below do nothing for it and the
    // getters give false.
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
    // toggled also fires when setChecked or SetChecked changes the state, so the handler runs for
    // those too; setting the state already held runs nothing.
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
    // valueChanged also follows SetPosition and other setValue calls that change the value, so the
    // handler runs for them too.
    QObject::connect(bar, &QScrollBar::valueChanged, bar,
                     [handler = std::move(handler)](int) { Router::guarded(handler); });
}

void bindClick(TPanel *panel, std::function<void()> handler)
{
    QObject::connect(panel, &TPanel::clicked, panel, [handler = std::move(handler)] { Router::guarded(handler); });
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
    // WindowText, Text and ButtonText all change so labels, edits and buttons take the colour;
    // clDefault takes the application palette's text colour for the widget's class.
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
        // Only the delay before a hint appears is replaced, by HintPauseMs; every other hint comes
        // from the wrapped style.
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
        // Installed on the application, so every widget's hint event passes here; returning true
        // keeps the widget from showing its hint again with the toolkit's own timing.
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

// Draws a menu-bar item that has a picture and a caption as both: the
// picture at the left, the caption beside it, on the item's usual
// background. Other items are drawn by the style the program runs with.
class MenuBarItemStyle : public QProxyStyle
{
public:
    // The proxy takes ownership of base; a null base makes it wrap the desktop's default style.
    explicit MenuBarItemStyle(QStyle *base) : QProxyStyle(base) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // Items a little closer together, so that the narrow window's bar
        // holds every item with the pictured caption among them.
        if (metric == PM_MenuBarItemSpacing)
            return qMin(2, QProxyStyle::pixelMetric(metric, option, widget));
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        const auto *item = withPictureAndCaption(type == CT_MenuBarItem, option);
        if (!item)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const int extent = pixelMetric(PM_SmallIconSize, option, widget);
        const QSize text = item->fontMetrics.size(Qt::TextShowMnemonic, item->text);
        // Room for both before the base style's margins: a 16-pixel picture, the gap of 3 and a
        // caption 40 by 15 give 59 by 16.
        const QSize both(extent + Gap + text.width(), qMax(extent, text.height()));
        return QProxyStyle::sizeFromContents(type, option, both, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = withPictureAndCaption(element == CE_MenuBarItem, option);
        if (!item) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The background (hover, pressed) of the whole item, without content.
        QStyleOptionMenuItem empty = *item;
        empty.icon = QIcon();
        empty.text.clear();
        QProxyStyle::drawControl(element, &empty, painter, widget);

        const bool enabled = item->state & State_Enabled;
        const int extent = pixelMetric(PM_SmallIconSize, option, widget);
        const QSize text = item->fontMetrics.size(Qt::TextShowMnemonic, item->text);
        const int width = extent + Gap + text.width();
        // Picture and caption are centred as one block: an item 79 wide with a block 59 wide
        // starts 10 pixels in.
        QRect r(item->rect.left() + (item->rect.width() - width) / 2, item->rect.top(), width, item->rect.height());
        const QPixmap picture = item->icon.pixmap(QSize(extent, extent), painter->device()->devicePixelRatio(),
                                                  enabled ? QIcon::Normal : QIcon::Disabled);
        drawItemPixmap(painter, QRect(r.left(), r.top(), extent, r.height()), Qt::AlignCenter, picture);
        int align = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine;
        if (!styleHint(SH_UnderlineShortcut, item, widget))
            align |= Qt::TextHideMnemonic;
        // Highlighted text only while the item is selected and pressed; a hovered item keeps the
        // button text colour.
        const bool pressed = (item->state & State_Selected) && (item->state & State_Sunken);
        r.setLeft(r.left() + extent + Gap);
        drawItemText(painter, r, align, item->palette, enabled, item->text,
                     pressed ? QPalette::HighlightedText : QPalette::ButtonText);
    }

private:
    static constexpr int Gap = 3;

    static const QStyleOptionMenuItem *withPictureAndCaption(bool element, const QStyleOption *option)
    {
        // Only menu-bar items with both a picture and a caption are drawn here; nullptr sends the
        // rest to the base style.
        if (!element)
            return nullptr;
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        return item && !item->icon.isNull() && !item->text.isEmpty() ? item : nullptr;
    }
};

// Shows the hint of the menu-bar item under the mouse when the item has one
// of its own (not just its caption).
class MenuBarHints : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *bar = qobject_cast<QMenuBar *>(watched);
        auto *help = static_cast<QHelpEvent *>(event);
        QAction *a = bar ? bar->actionAt(help->pos()) : nullptr;
        if (!a)
            return false;
        // An action without its own hint reports its caption without '&' as its hint, so '&File'
        // with hint 'File' counts as no hint; returning true then hides any hint and keeps the bar
        // from showing the caption.
        QString caption = a->text();
        caption.remove(QLatin1Char('&'));
        if (a->toolTip().isEmpty() || a->toolTip() == caption) {
            QToolTip::hideText();
            return true;
        }
        // The item's rectangle is passed so the hint hides once the mouse leaves that item.
        QToolTip::showText(help->globalPos(), a->toolTip(), bar, bar->actionGeometry(a), HintHidePauseMs);
        return true;
    }
};

}   // namespace

void ShowMenuBarCaptionsAndHints(QMenuBar *bar)
{
    // A copy of the style the program runs with (the hint timing wraps it).
    const QStyle *running = QApplication::style();
    // Unwrapping keeps the hint-timing proxy out of the bar's style, and a new instance is made
    // because the proxy takes ownership of its base.
    if (const auto *proxy = qobject_cast<const QProxyStyle *>(running))
        running = proxy->baseStyle();
    QStyle *base = running ? QStyleFactory::create(running->name()) : nullptr;
    auto *style = new MenuBarItemStyle(base);   // no base: the desktop's style
    // setStyle does not take ownership, so the bar is the style's parent and deletes it.
    style->setParent(bar);
    bar->setStyle(style);
    bar->installEventFilter(new MenuBarHints(bar));
}

void InstallHintTiming()
{
    // A second call does nothing while the filter lives; the QPointer turns null when the filter
    // is deleted with the application, so a later application gets the timing again.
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
        QMessageBox box(QMessageBox::Critical, Windows->WindowTitle, text, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.setObjectName(QStringLiteral("exceptionbox"));
        box.exec();
    });
}

}   // namespace Toolkit
