#include "framework/Base_DlgForm.h"

#include "ui_Base_DlgForm.h"

#include "host/Vnobjutils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>

// Outside any namespace: the registration function the resource compiler writes is global.
// The images live in this static library, so they must be registered by hand.
static void RegisterResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(dialog);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

// The picture with the colour of its bottom-left pixel made transparent.
QPixmap TransparentBitmap(const QString& resource)
{
    const QImage source(resource);
    if (source.isNull())
        return QPixmap();
    const QRgb transparent = source.pixel(0, source.height() - 1) & RGB_MASK;
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & RGB_MASK) == transparent)
                line[x] = 0;
    }
    return QPixmap::fromImage(image);
}

// Controls with a window of their own: they can hold the focus or other controls.
bool IsWindowedControl(const QWidget* widget)
{
    if (widget->isWindow() || qobject_cast<const QLabel*>(widget))
        return false;
    const bool plainFrame = widget->metaObject() == &QFrame::staticMetaObject;
    return !plainFrame || widget->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

bool TakesLineBreaks(const QWidget* widget)
{
    if (const auto* editor = qobject_cast<const QPlainTextEdit*>(widget))
        return !editor->isReadOnly();
    if (const auto* editor = qobject_cast<const QTextEdit*>(widget))
        return !editor->isReadOnly();
    return false;
}

bool IsEnter(const QKeyEvent* event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

constexpr QChar EnterKey(13);
const QString RefusedInSingleLineEdits = QStringLiteral("\"&'<>");

} // namespace

TBaseDialogForm::TBaseDialogForm(QWidget* parent)
    : TBaseDialogForm(LayoutOnly{}, parent)
{
    FormCreate();
}

TBaseDialogForm::TBaseDialogForm(LayoutOnly, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TBaseDialogForm>())
{
    RegisterResources();
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    ui->setupUi(this);
    PanelFoot = ui->PanelFoot;
    BBtnOK = ui->BBtnOK;
    BBtnCancel = ui->BBtnCancel;
    PanelHead = ui->PanelHead;
    ImageTool = ui->ImageTool;
    Bevel1 = ui->Bevel1;
    Bevel2 = ui->Bevel2;
    LabelTitle = ui->LabelTitle;
    LabelDesc = ui->LabelDesc;
    connect(BBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TBaseDialogForm::~TBaseDialogForm() = default;

void TBaseDialogForm::FormCreate()
{
    if (ImageTool->pixmap().isNull()) {
        ImageTool->setGeometry(10, 3, 32, 40);
        ImageTool->setPixmap(TransparentBitmap(QStringLiteral(":/MAP_TOOLS")));
        ImageTool->setScaledContents(true);
    }
    ArrangeTabOrder();
}

void TBaseDialogForm::FormKeyPress(QObject* Sender, QChar& Key)
{
    Q_UNUSED(Sender);
    QWidget* focused = focusWidget();
    if (Key == EnterKey) {
        if (TakesLineBreaks(focused))
            return;
        Key = QChar();
        focusNextChild();
    } else if (RefusedInSingleLineEdits.contains(Key) && qobject_cast<QLineEdit*>(focused)) {
        Key = QChar();
    }
}

void TBaseDialogForm::ArrangeTabOrder()
{
    // Header and footer are placed by the layout: before the dialog is first shown they would
    // all stand at the top.
    if (layout())
        layout()->activate();
    QList<QWidget*> controls;
    for (QObject* child : children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && IsWindowedControl(widget))
            controls << widget;
    if (controls.size() > 1)
        doListSort(controls, CompareControlPos);

    // Qt keeps one focus chain per window, nested controls included: each stop moves with the
    // direct child that holds it, and stops within one child keep their order. Widgets that
    // hand their focus to a proxy travel with the proxy.
    auto rank = [this, &controls](QWidget* stop) {
        while (stop->parentWidget() != this)
            stop = stop->parentWidget();
        const qsizetype index = controls.indexOf(stop);
        return index < 0 ? controls.size() : index;
    };
    QList<QWidget*> stops;
    for (QWidget* widget = nextInFocusChain(); widget != this; widget = widget->nextInFocusChain())
        if (widget->window() == this && widget->focusPolicy() != Qt::NoFocus && !widget->focusProxy())
            stops << widget;
    doListSort(stops, [&rank](QWidget* a, QWidget* b) { return int(rank(a) - rank(b)); });
    for (qsizetype i = 1; i < stops.size(); ++i)
        setTabOrder(stops[i - 1], stops[i]);
    m_tabStops.clear();
    for (QWidget* stop : std::as_const(stops))
        m_tabStops.append(stop);
}

int TBaseDialogForm::CompareControlPos(const QWidget* a, const QWidget* b)
{
    if (!a || !b || a == b)
        return 0;
    return a->y() != b->y() ? a->y() - b->y() : a->x() - b->x();
}

bool TBaseDialogForm::eventFilter(QObject* watched, QEvent* event)
{
    // Key preview: the key press reaches the focused control first, so the filter acts on
    // that delivery only and leaves the ones that propagate to its parents alone.
    if (event->type() != QEvent::KeyPress || watched != (focusWidget() ? focusWidget() : this))
        return QDialog::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (IsEnter(keyEvent)) {
        if (auto* button = qobject_cast<QPushButton*>(watched)) {
            button->click();
            return true;
        }
    }
    QChar key = IsEnter(keyEvent) ? EnterKey : keyEvent->text().size() == 1 ? keyEvent->text().front()
                                                                            : QChar();
    if (key.isNull())
        return false;
    FormKeyPress(this, key);
    return key.isNull();
}

void TBaseDialogForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    setFixedSize(size());
    PlaceOverMainWindow();
    qApp->installEventFilter(this);
    // The dialog opens in its first field, not on a button that Enter would press.
    for (QWidget* stop : std::as_const(m_tabStops)) {
        if (stop && (stop->focusPolicy() & Qt::TabFocus) && stop->isVisibleTo(this) && stop->isEnabled()) {
            stop->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

void TBaseDialogForm::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous())
        qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

void TBaseDialogForm::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        if (BBtnCancel->isEnabled() && BBtnCancel->isVisible())
            BBtnCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TBaseDialogForm::PlaceOverMainWindow()
{
    const QWidget* over = nullptr;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget != this && widget->isVisible() && qobject_cast<const QMainWindow*>(widget)) {
            over = widget;
            break;
        }
    if (!over && parentWidget())
        over = parentWidget()->window();
    QScreen* screen = over ? over->screen() : this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    QRect placed = frameGeometry();
    placed.moveCenter(over ? over->frameGeometry().center() : available.center());
    if (available.isValid()) {
        placed.moveRight(qMin(placed.right(), available.right()));
        placed.moveBottom(qMin(placed.bottom(), available.bottom()));
        placed.moveLeft(qMax(placed.left(), available.left()));
        placed.moveTop(qMax(placed.top(), available.top()));
    }
    move(placed.topLeft());
}
