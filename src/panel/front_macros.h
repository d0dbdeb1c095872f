// The Macro page: twelve buttons, each sending one command text of the
// settings file's [Macro] section to the unit, and the memo MacroMe that
// shows what happened (the reply of a query, or "Done.").
//
// The buttons are made once, after the settings are loaded: captions,
// commands and hints are fixed until the next start. A click while a
// session is connected hands the command to the session (CC_MACRO), which
// expands its escapes, sends it and reads every reply it asks for.
#pragma once

#include <QList>
#include <QObject>

class FrontServices;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class FrontMacros : public QObject
{
    Q_OBJECT
public:
    // The widgets of the form it binds.
    struct Widgets {
        QPlainTextEdit *MacroMe = nullptr;
        QWidget *TabMacro = nullptr;
    };

    FrontMacros(QObject *parent, FrontServices &services, const Widgets &widgets);

    // Start-up, after LoadSettings: the twelve buttons on TabMacro (tag =
    // their number 1..12; object names MacroButton1 .. MacroButton12).
    void CreateMacroButtons();
    void MacroButtonClick(QPushButton *sender);
    // FE_MACRO_REPLY: the memo shows the reply.
    void ShowMacroReply();
    // FE_MACRO_DONE: a line feed and "Done." after the memo's text.
    void ShowMacroDone();
    // FormShow.
    void ClearMacroMemo();

    // The buttons in the order they were made (empty before).
    const QList<QPushButton *> &Buttons() const { return m_buttons; }

private:
    FrontServices &m_services;
    const Widgets m_ui;
    QList<QPushButton *> m_buttons;
};
