// The small widget layer the windows build on.
//
// It gives the handlers the behaviour they expect from their components:
//  * Setting a check box or toggle button from code runs its click handler as
//    a user's click would (bindCheckClick connects to the state change, so
//    setChecked runs it; nothing runs when the state does not change).
//  * Setting one item of a check group (TCheckGroup) from code does not run
//    the group's item-click handler; a user's click does.
//  * A scroll bar keeps its position within its range and runs its change
//    handler only when the position changes (bindScrollChange, SetPosition).
//  * A handler that throws is reported (a message box once
//    InstallExceptionMessageBox has run) and the event loop goes on: every
//    bind* wraps its handler in Router::guarded.
//
// Panels (TPanel) carry a centred caption, a colour and click events; the
// status line (TStatusLine) holds one plain text that status tips do not wipe.
#pragma once

#include "core/shared_state.h"

#include <QFrame>
#include <QGroupBox>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QMenuBar;
class QScrollBar;

// $BBGGRR colour to QColor; clDefault gives an invalid QColor.
QColor ToQColor(Colour c);

// A panel: a frame with an optional centred caption and a background colour.
class TPanel : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    explicit TPanel(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &text);

    // clDefault restores the window's normal colour.
    void setColour(Colour c);
    Colour colour() const { return m_colour; }

signals:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    QString m_caption;
    Colour m_colour = clDefault;
    bool m_pressed = false;
};

// The status bar: one text line in a fixed-pitch font. Each new text replaces
// the previous one; it is plain text.
class TStatusLine : public QStatusBar
{
    Q_OBJECT
public:
    explicit TStatusLine(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;
    QLabel *label() const { return m_label; }

signals:
    // Every text set, in order (also one equal to the text shown).
    void textSet(const QString &text);

private:
    QLabel *m_label;
};

// A group of check boxes laid out in columns, filled row by row (with 8
// columns items 0..7 form the first row). Items are numbered from 0.
// setChecked from code does not emit itemClick; a user's click does.
class TCheckGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int columns READ columns WRITE setColumns)
public:
    explicit TCheckGroup(QWidget *parent = nullptr);

    QStringList items() const { return m_items; }
    void setItems(const QStringList &items);
    int columns() const { return m_columns; }
    void setColumns(int n);

    int count() const;
    bool checked(int index) const;
    void setChecked(int index, bool on);
    bool itemEnabled(int index) const;
    void setItemEnabled(int index, bool on);
    void setItemColour(int index, Colour c);
    QCheckBox *item(int index) const;

signals:
    // A user's click on an item (after its state has changed).
    void itemClick(int index);

private:
    void rebuild();
    QStringList m_items;
    int m_columns = 1;
    QButtonGroup *m_group;
    QList<QCheckBox *> m_boxes;
};

namespace Toolkit {

// Click handler of a check box or toggle button: runs on a user's click and
// whenever code changes the state (setChecked / SetChecked).
void bindCheckClick(QAbstractButton *button, std::function<void()> handler);
// Click handler of a plain button (user clicks and click() from code).
void bindClick(QAbstractButton *button, std::function<void()> handler);
// Click handler of a menu item or action (the user chose it; for an item that
// checks itself, after the check mark has changed).
void bindClick(QAction *action, std::function<void()> handler);
// Item-click handler of a check group.
void bindItemClick(TCheckGroup *group, std::function<void(int)> handler);
// Change handler of a scroll bar: runs when its position changes, whether
// the user or code moved it.
void bindScrollChange(QScrollBar *bar, std::function<void()> handler);
// Click handler of a panel.
void bindClick(TPanel *panel, std::function<void()> handler);

// Sets the state as a click would (runs the click handler on a change).
void SetChecked(QAbstractButton *button, bool on);
// Sets the position, clamped to the bar's range (runs the change handler on
// a change).
void SetPosition(QScrollBar *bar, int position);

// A menu bar as the menus need it: an item that has a picture shows its
// caption (with its mnemonic) beside the picture, where the toolkit's bar
// would draw the picture alone; an item's own hint shows when the mouse
// rests on it. The items stay the bar's own (mnemonics, keyboard, shortcuts).
void ShowMenuBarCaptionsAndHints(QMenuBar *bar);

// A label's text, always as plain text.
void SetPlainText(QLabel *label, const QString &text);
// Font colour of a widget ($BBGGRR; clDefault restores the normal colour).
void SetFontColour(QWidget *w, Colour c);

// Hints appear after 200 ms and stay 3210 ms (application-wide; once).
constexpr int HintPauseMs = 200;
constexpr int HintHidePauseMs = 3210;
void InstallHintTiming();

// Shows every exception that leaves a handler in a message box (the event
// loop goes on). The box's title is Windows.WindowTitle.
void InstallExceptionMessageBox();

}   // namespace Toolkit
