// The grid of found units (PSUsSG) of the discovery window: its columns and
// widths, one row per reply, editing limited to the three address columns
// with the address text normalised when editing ends, and the serial-number
// cell drawn with its colour mark.
//
// Rows are counted as the grid counts them: row 0 is the heading, row n
// shows the reply of slot n of the reply table.
//
// Columns are resized at the heading, rows by dragging a row's lower edge in
// the cells (the grid has no row heading to drag).
#pragma once

#include "discovery/discovery_rules.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTableWidget;
class QWidget;
class QStyledItemDelegate;

class DiscoveryGrid : public QObject
{
    Q_OBJECT
public:
    enum Column { ColMac = 0, ColIp = 1, ColMask = 2, ColGateway = 3, ColDhcp = 4, ColSerial = 5, ColUserData = 6 };
    static constexpr int ColumnCount = 7;
    static constexpr int DesignRows = 255;   // with the heading
    static constexpr int SearchRows = 256;
    static const int ColumnWidths[ColumnCount];
    static const char *const Headings[ColumnCount];

    // statusText receives the status-line texts of editing and clicking;
    // allowPudColour is read whenever a mark is drawn.
    DiscoveryGrid(QTableWidget *table, std::function<bool()> allowPudColour,
                  std::function<void(const QString &)> statusText, QObject *parent = nullptr);

    QTableWidget *table() const { return m_table; }

    // Rows with the heading.
    int RowCount() const;
    void SetRowCount(int rows);
    // Empties every cell below the heading.
    void ClearRows();
    // Empties one row.
    void ClearRow(int row);

    // Shows a parsed reply in a row (the row is added when the grid is
    // shorter); a reply too short to show leaves the row as it is.
    void ShowReply(int row, const ParsedReply &reply);

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);

    // The selected row (the current cell's row); 1 when none is selected.
    int SelectedRow() const;

    // The mark of a row's serial-number cell, none when it has none.
    std::optional<Colour> MarkOf(int row) const;

    // Whether a cell may be edited (the address columns only).
    static bool Editable(int col) { return col == ColIp || col == ColMask || col == ColGateway; }

    // The last column fills the rest of the grid's width.
    void FillLastColumn(int scrollBarWidth);

    // The end of editing a cell (the editor's text committed): an address
    // cell's text becomes IpToStr(StrToIp(text)).
    static QString EditedText(int col, const QString &text);

    // A press this close to a row's lower edge (in pixels, either side)
    // resizes the row instead of selecting a cell.
    static constexpr int RowGripPx = 3;
    // The table row (0-based) whose lower edge is within RowGripPx of the
    // viewport's y, -1 for none.
    int RowEdgeAt(int y) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cellClicked(int row, int col);
    bool RowResizeEvent(QEvent *event);

    QTableWidget *m_table;
    std::function<bool()> m_allowPudColour;
    std::function<void(const QString &)> m_status;
    QStyledItemDelegate *m_delegate;
    QWidget *m_viewport = nullptr;   // the table's viewport, watched for row resizing
    int m_resizingRow = -1;          // the row being resized, -1 while none
    int m_resizeStartY = 0;
    int m_resizeStartHeight = 0;

    friend class DiscoveryGridDelegate;
};
