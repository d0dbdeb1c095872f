// The Macro page.
#include "panel/front_macros.h"

#include "core/router.h"
#include "core/shared_state.h"
#include "core/toolkit.h"
#include "panel/front_services.h"
#include "panel/macro_rules.h"

#include <QMutexLocker>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QWidget>

using namespace MacroRules;

namespace {
// A hint holds the settings' command text: shown as it is written, also
// when it looks like markup.
QString plainHint(const QString &hint)
{
    // Text that Qt would not take as markup is shown as it is.
    if (!Qt::mightBeRichText(hint))
        return hint;
    // Escaping the text and keeping its spaces and line feeds makes the tooltip show the command's
    // characters literally.
    return QStringLiteral("<p style='white-space:pre'>") + hint.toHtmlEscaped() + QStringLiteral("</p>");
}
}   // namespace

FrontMacros::FrontMacros(QObject *parent, FrontServices &services, const Widgets &widgets)
    : QObject(parent), m_services(services), m_ui(widgets)
{
    m_ui.MacroMe->setToolTip(QString::fromLatin1(MemoHint));
}

void FrontMacros::CreateMacroButtons()
{
    // A second call adds no duplicate buttons.
    if (!m_buttons.isEmpty())
        return;   // made once
    for (const MacroButton &b : MacroRules::Buttons(Settings.MacroCaptions, Settings.MacroCommands)) {
        auto *button = new QPushButton(b.caption, m_ui.TabMacro);
        button->setObjectName(QStringLiteral("MacroButton%1").arg(b.number));
        button->setGeometry(b.geometry);
        // The tag carries the button's number, which MacroButtonClick reads back for Click.
        button->setProperty("Tag", b.number);
        button->setToolTip(plainHint(b.hint));
        button->setEnabled(b.enabled);
        button->show();
        // The captured pointer tells MacroButtonClick which button was pressed.
        Toolkit::bindClick(button, [this, button] { MacroButtonClick(button); });
        m_buttons << button;
    }
}

void FrontMacros::MacroButtonClick(QPushButton *sender)
{
    if (!sender)
        return;
    // Click decides every step from the connection state, the tag, the caption and the commands;
    // each field of the outcome enables one step below.
    const ClickOutcome o = Click(m_services.IsConnected(), sender->property("Tag").toInt(), sender->text(),
                                 Settings.MacroCommands);
    if (o.setStatus)
        m_services.SetStatusText(o.status);
    if (o.setMemo)
        m_ui.MacroMe->setPlainText(o.memo);
    if (o.send) {
        // The command is stored under the session lock before CC_MACRO is posted, so the session
        // finds it when it handles the code.
        WithSessionLock([&](SessionGuardedRecord &locked) { locked.MacroCommand = o.command; });
        Router::postComm(CC_MACRO);
    }
}

void FrontMacros::ShowMacroReply()
{
    // The reply is copied under the lock, and the memo is set after the lock is released.
    const QString reply = WithSessionLock([](const SessionGuardedRecord &locked) { return locked.MacroReply; });
    m_ui.MacroMe->setPlainText(MemoAfterReply(reply));
}

void FrontMacros::ShowMacroDone()
{
    QPlainTextEdit *memo = m_ui.MacroMe;
    // The memo's current text is passed to MemoAfterDone, so whatever the memo shows is the base
    // of the new text.
    memo->setPlainText(MemoAfterDone(memo->toPlainText()));
}

void FrontMacros::ClearMacroMemo()
{
    m_ui.MacroMe->clear();
}
