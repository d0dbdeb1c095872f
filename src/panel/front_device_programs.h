// The unit's own stored programs: the group "Se&quencer" at the bottom of the
// Manual page. The list SeqCB chooses the program; Run, Pause/Continue and
// Stop act on it and Trigger answers a program that waits for one. The lime
// panel seqbpan behind the buttons frames the button of the state the unit
// last confirmed; Run's hint shows the step the unit reported.
//
// The actions go to the communication window as command codes (sent, so
// each is in the session's mailbox when the handler returns); the session
// reads the state back and answers with FE_SEQ_STATE and FE_SEQ_STEP.
#pragma once

#include "panel/device_program_rules.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class FrontManual;
class QComboBox;
class QPushButton;
class QWidget;
class TPanel;

class FrontDevicePrograms : public QObject
{
    Q_OBJECT
public:
    // The widgets of the form it binds.
    struct Widgets {
        QPushButton *output = nullptr;
        TPanel *seqbpan = nullptr;
        QComboBox *SeqCB = nullptr;
        QPushButton *seqpauseb = nullptr;
        QPushButton *seqrunb = nullptr;
        QPushButton *seqstopb = nullptr;
        QWidget *Tabmanual = nullptr;
        QPushButton *trigb = nullptr;
    };

    // Binds the list, the four buttons and the showing of the Manual page.
    FrontDevicePrograms(QObject *parent, const Widgets &widgets, FrontManual &manual);

    // FE_SEQ_STATE, the page shown, the end of a program the displays
    // noticed: captions, enabled states and the frame by DeviceSeqState.
    void UpdateSequencerButtons();
    // FE_SEQ_STEP: Run's hint "Step: " and the step.
    void ShowSequencerStep(int step);
    // FE_SEQ_CATALOG and the end of a session's set-up: the list's items are
    // the catalogue's lines, its text the selected program.
    void ShowSequencerCatalog();
    // FormShow: the frame around Run.
    void FormShowSequencer();

    void SeqCBChange();
    void seqrunbClick();
    void seqpausebClick();
    void seqstopbClick();
    void trigbClick();
    void TabmanualShow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sends a button's command; Run and Stop switch the output off first.
    void send(const DeviceProgramRules::Command &c);

    const Widgets m_ui;
    FrontManual &m_manual;
    QPointer<QWidget> m_page;   // Tabmanual
};
