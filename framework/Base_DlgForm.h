#pragma once
// The ancestor of the module's modal dialogs. Every dialog gets the same frame: a header with
// a picture, a bold title and a description line; a footer with OK and Cancel; a tab order
// that follows the controls' positions and starts in the first control when the dialog opens;
// Enter moving to the next control; single-line edits that refuse the characters " & ' < >.
//
// A descendant constructs the base with LayoutOnly, adds its own controls directly on the
// form between header and footer (absolute positions; the header and footer span the width
// and keep to the top and bottom), and ends its constructor with its own create handler,
// which runs the base's FormCreate first.

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace Ui {
class TBaseDialogForm;
}

class TBaseDialogForm : public QDialog {
    Q_OBJECT

public:
    // Loads the layout and runs FormCreate.
    explicit TBaseDialogForm(QWidget* parent = nullptr);
    ~TBaseDialogForm() override;

    // The create handler: gives ImageTool the header picture when the layout gave it none,
    // then arranges the tab order.
    void FormCreate();
    // Sees every character typed into the dialog before the focused control does; setting
    // Key to the null character swallows it. Enter (13) moves on as Tab would, except in a
    // multi-line editor that takes line breaks; " & ' < > are refused by single-line edits.
    void FormKeyPress(QObject* Sender, QChar& Key);
    // Orders the form's direct child controls top to bottom, left to right within a row;
    // controls inside them keep their own order. Labels, pictures and bevels have no place.
    void ArrangeTabOrder();
    // Top minus top, then left minus left; 0 when either is missing or both are the same.
    static int CompareControlPos(const QWidget* a, const QWidget* b);

    QFrame* PanelFoot = nullptr;
    QPushButton* BBtnOK = nullptr; // no result of its own: descendants handle its click
    QPushButton* BBtnCancel = nullptr; // closes with the cancel result; Esc presses it
    QFrame* PanelHead = nullptr;
    QLabel* ImageTool = nullptr;
    QFrame* Bevel1 = nullptr;
    QFrame* Bevel2 = nullptr;
    QLabel* LabelTitle = nullptr;
    QLabel* LabelDesc = nullptr;

protected:
    struct LayoutOnly { };
    // Loads the layout only: the descendant's constructor ends with its create handler.
    TBaseDialogForm(LayoutOnly, QWidget* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PlaceOverMainWindow();

    std::unique_ptr<Ui::TBaseDialogForm> ui;
    // The focus stops in tab order, as ArrangeTabOrder last set them.
    QList<QPointer<QWidget>> m_tabStops;
};
