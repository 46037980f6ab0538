/*
 * Shared dialog pieces: a message-box hook that every dialog's errors pass through, parsers for
 * numeric edit fields, and DialogBase, which builds OK/Cancel and the scaling controls. DialogBase
 * also turns a non-editable dialog into a read-only view by freezing its buttons through an event
 * filter. DirectoryList browses files through platform listings. Its current directory is one
 * process-wide string, so every list starts where the last one left off. Dialogs create their
 * controls in the constructor, place them with buttonRow and scalingBox, and load and store the
 * scaling values through options().
 */
#include "pixmill/front/dialogs/dialog_parts.h"

#include <QApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/dirlist.h"

namespace pixmill::dialogs {
namespace {

// This is a function-local static, so every dialog shares one handler, created on first use.
MessageBoxHandler& messageBoxHandler() {
    static MessageBoxHandler handler;
    return handler;
}

void defaultMessageBox(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

// A handler that tests false, such as an empty one, makes ShowMessageBox fall back to the plain
// modal box.
void SetMessageBoxHandler(MessageBoxHandler handler) { messageBoxHandler() = std::move(handler); }

void ShowMessageBox(QWidget* owner, const QString& caption, const QString& text) {
    if (messageBoxHandler())
        messageBoxHandler()(owner, caption, text);
    else
        defaultMessageBox(owner, caption, text);
}

// The end and its result are recorded before done() closes the dialog, so both are already set
// when exec returns.
void OptionDialog::finish(int result) {
    ended_ = true;
    endResult_ = result;
    done(result);
}

// Only digits are accepted after trimming. Empty text, any other character, or a value above 65535
// gives 0 and leaves translated false. The check after each digit keeps value below 655360, so the
// uint32 never overflows. Values from 32768 to 65535 come back negative: 40000 gives -25536.
std::int16_t ReadUnsignedField(const QLineEdit* edit, bool* translated) {
    if (translated) *translated = false;
    const QString text = edit->text().trimmed();
    if (text.isEmpty()) return 0;
    std::uint32_t value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
        value = value * 10 + static_cast<std::uint32_t>(c.unicode() - '0');
        if (value > 0xFFFF) return 0;
    }
    if (translated) *translated = true;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

// Up to 255 characters go to strtol in base 10. Text with no leading number gives 0, and only the
// low 16 bits are kept: 70000 gives 4464 and -1 gives -1.
std::int16_t ReadLongField(const QLineEdit* edit) {
    const QByteArray text = edit->text().left(255).toLatin1();
    const long value = std::strtol(text.constData(), nullptr, 10);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned long>(value) & 0xFFFF));
}

// OK is the only default button, so Enter presses it. The scaling controls are made here but
// appear only where a subclass places scalingBox().
DialogBase::DialogBase(OptionDialogKind kind, int creationValue, QWidget* owner)
    : OptionDialog(owner), kind_(kind), creationValue_(creationValue) {
    setWindowTitle(QString::fromLatin1(OptionDialogFor(kind).caption));
    setObjectName(QString::fromLatin1(OptionDialogFor(kind).templateName));
    setModal(true);
    ok_ = makeButton(7, QStringLiteral("OK"));
    ok_->setDefault(true);
    cancel_ = makeButton(6, QStringLiteral("Cancel"));
    connect(ok_, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    scaleOn_ = makeCheck(40, QStringLiteral("Scale"));
    scaleWidth_ = makeEdit(41);
    scaleHeight_ = makeEdit(42);
    connect(scaleOn_, &QCheckBox::clicked, this, [this] { refreshScaling(); });
}

// A read-only view ignores OK, and a failed store() keeps the dialog open; only a successful store
// ends it with result 1.
void DialogBase::accept() {
    if (!editable()) return;
    if (store()) finish(1);
}

void DialogBase::reject() { finish(cancelResult()); }

QLineEdit* DialogBase::makeEdit(int id, int widthChars) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(idName(id));
    // The width is widthChars digit advances plus 12 pixels.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * widthChars + 12);
    return edit;
}

QCheckBox* DialogBase::makeCheck(int id, const QString& label) {
    auto* box = new QCheckBox(label, this);
    box->setObjectName(idName(id));
    return box;
}

QRadioButton* DialogBase::makeRadio(int id, const QString& label) {
    auto* radio = new QRadioButton(label, this);
    radio->setObjectName(idName(id));
    radio->setAutoExclusive(false);  // each dialog keeps its groups itself
    return radio;
}

QPushButton* DialogBase::makeButton(int id, const QString& label) {
    auto* button = new QPushButton(label, this);
    button->setObjectName(idName(id));
    // With autoDefault off, a focused button does not take the Enter key away from OK.
    button->setAutoDefault(false);
    return button;
}

void DialogBase::setNumber(QLineEdit* edit, int value) { edit->setText(QString::number(value)); }

void DialogBase::message(const char* text) {
    // The box is owned by the focused widget's window when there is one, otherwise by this dialog.
    QWidget* owner = QApplication::focusWidget() ? QApplication::focusWidget()->window() : this;
    const QString caption = QStringLiteral("ERROR");
    ShowMessageBox(owner, caption, QString::fromLatin1(text));
}

// The set keeps the filter from being installed twice. Unfreezing acts only on frozen buttons and
// sets their focus policy to StrongFocus.
void DialogBase::freeze(QAbstractButton* button, bool frozen) {
    if (frozen) {
        if (!frozen_.contains(button)) {
            frozen_.insert(button);
            button->installEventFilter(this);
        }
        button->setFocusPolicy(Qt::NoFocus);
    } else if (frozen_.remove(button)) {
        button->removeEventFilter(this);
        button->setFocusPolicy(Qt::StrongFocus);
    }
}

// Mouse and key events on a frozen button are swallowed, so its checked state cannot change while
// it still looks enabled. Other events pass on.
bool DialogBase::eventFilter(QObject* watched, QEvent* event) {
    if (frozen_.contains(watched)) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                return true;
            default:
                break;
        }
    }
    return OptionDialog::eventFilter(watched, event);
}

// The stretch pushes OK and Cancel to the right. The buttons move into this row's layout.
QWidget* DialogBase::buttonRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->addStretch(1);
    layout->addWidget(ok_);
    layout->addWidget(cancel_);
    return row;
}

QGroupBox* DialogBase::scalingBox() {
    auto* box = new QGroupBox(this);
    auto* layout = new QHBoxLayout(box);
    layout->addWidget(scaleOn_);
    layout->addSpacing(12);
    layout->addWidget(new QLabel(QStringLiteral("Width:"), box));
    layout->addWidget(scaleWidth_);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("Height:"), box));
    layout->addWidget(scaleHeight_);
    layout->addStretch(1);
    return box;
}

// This reads options().scaleOn, so it must run after the options are in place.
void DialogBase::initialiseScaling() {
    scaleOn_->setChecked(options().scaleOn != 0);
    refreshScaling();
}

// Turning scaling on refills both edits from the stored options, which replaces any typed text.
// The edits stay disabled in a read-only view.
void DialogBase::refreshScaling() {
    const bool on = scaleOn_->isChecked();
    scaleWidth_->setEnabled(on && editable());
    scaleHeight_->setEnabled(on && editable());
    if (on) {
        setNumber(scaleWidth_, options().scaleWidth);
        setNumber(scaleHeight_, options().scaleHeight);
    } else {
        scaleWidth_->clear();
        scaleHeight_->clear();
    }
}

// With scaling off, only scaleOn is cleared and the stored width and height keep their old values.
// An empty width field reads as 0, so 384 is stored and shown back in the field.
void DialogBase::storeScaling(bool messages) {
    ConversionOptions& o = options();
    if (!scaleOn_->isChecked()) {
        o.scaleOn = 0;
        return;
    }
    o.scaleOn = 1;
    // These only inform: the default size is taken and the dialog goes on.
    o.scaleWidth = ReadUnsignedField(scaleWidth_);
    // Besides 0 from unreadable text, this catches typed values from 32768 up, which read as
    // negative.
    if (o.scaleWidth <= 0) {
        o.scaleWidth = 384;
        setNumber(scaleWidth_, o.scaleWidth);
        if (messages) message("Scale width must be between greater than 0");
    }
    o.scaleHeight = ReadUnsignedField(scaleHeight_);
    if (o.scaleHeight <= 0) {
        o.scaleHeight = 280;
        setNumber(scaleHeight_, o.scaleHeight);
        if (messages) message("Scale height must be between greater than 0");
    }
}

// Push buttons other than Cancel are disabled. Check boxes and radio buttons are frozen instead,
// so they keep their look but ignore input.
void DialogBase::applyReadOnly() {
    if (editable()) return;
    for (QLineEdit* edit : findChildren<QLineEdit*>()) edit->setEnabled(false);
    for (QListWidget* list : findChildren<QListWidget*>()) list->setEnabled(false);
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (qobject_cast<QPushButton*>(button))
            button->setEnabled(button == cancel_);  // Cancel still closes the view
        else
            freeze(button, true);
    }
}

// ---------------------------------------------------------------------------------------------

DirectoryList::DirectoryList(DialogBase* dialog) {
    widget_ = new QWidget(dialog);
    mask_ = new QLineEdit(widget_);
    mask_->setObjectName(QStringLiteral("38"));
    directory_ = new QLabel(widget_);
    directory_->setObjectName(QStringLiteral("37"));
    directory_->setTextFormat(Qt::PlainText);
    directory_->setMinimumWidth(200);
    directory_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    list_ = new QListWidget(widget_);
    list_->setObjectName(QStringLiteral("39"));
    list_->setMinimumHeight(120);
    list_->setMinimumWidth(200);

    auto* layout = new QFormLayout(widget_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addRow(QStringLiteral("Files in:"), directory_);
    layout->addRow(list_);

    // Each mask edit relists the current directory with the mask's first 15 characters.
    QObject::connect(mask_, &QLineEdit::textChanged, dialog, [this](const QString& text) {
        List(platform::JoinPath(CurrentDirectory(), text.left(15).toStdString()));
    });
    // A double-click acts only on directory entries; files are taken through TakeSelection.
    QObject::connect(list_, &QListWidget::itemDoubleClicked, dialog, [this](QListWidgetItem* item) {
        if (item && platform::IsDirectoryEntry(item->text().toStdString())) Enter(item->text());
    });
}

// This is shared by every DirectoryList for the life of the process. It starts at the working
// directory, or "/" when that cannot be read, and each successful List moves it.
std::string& DirectoryList::CurrentDirectory() {
    static std::string directory = [] {
        std::error_code ec;
        const auto cwd = std::filesystem::current_path(ec);
        return ec ? std::string("/") : cwd.string();
    }();
    return directory;
}

// A failed listing leaves the directory, the label and the entries as they were.
bool DirectoryList::List(const std::string& spec) {
    const auto listing = platform::ListDirectory(spec, CurrentDirectory());
    if (!listing) return false;
    CurrentDirectory() = listing->directory;
    directory_->setText(QString::fromStdString(listing->directory));
    directory_->setToolTip(directory_->text());
    list_->clear();
    for (const std::string& entry : listing->entries) list_->addItem(QString::fromStdString(entry));
    return true;
}

bool DirectoryList::Initialise(OptionName& stored) {
    QString select;
    const std::string name(stored.view());
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        select = QString::fromStdString(name.substr(slash + 1));
        stored = name.substr(0, slash + 1) + "*.*";
    }
    {
        // Blocking signals keeps this mask change from starting a second listing through
        // textChanged.
        const QSignalBlocker quiet(mask_);
        mask_->setText(QStringLiteral("*.*"));
    }
    List(std::string(stored.view()));
    return !select.isEmpty() && Select(select);
}

// The first entry that matches without regard to case becomes current. With no match, nothing is
// current.
bool DirectoryList::Select(const QString& entry) {
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->text().compare(entry, Qt::CaseInsensitive) == 0) {
            list_->setCurrentRow(i);
            return true;
        }
    }
    list_->setCurrentRow(-1);
    return false;
}

// An item counts only when it is both current and selected, so a current row the user has
// deselected gives an empty string.
QString DirectoryList::Selected() const {
    const QListWidgetItem* item = list_->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void DirectoryList::Enter(const QString& entry) {
    const std::string name = platform::DirectoryEntryName(entry.toStdString());
    const std::string target = platform::JoinPath(CurrentDirectory(), name);
    const std::string maskText = mask_->text().left(15).toStdString();
    // An empty mask falls back to "*.*", so entering a directory always lists something.
    List(platform::JoinPath(target, maskText.empty() ? std::string("*.*") : maskText));
}

// This returns true only for a file, stored as its full path. An empty selection shows
// selectMessage when messages are on and a message handler is set. A directory is entered instead,
// and false keeps the dialog open.
bool DirectoryList::TakeSelection(OptionName& stored, const char* selectMessage, bool messages) {
    const QString selected = Selected();
    if (selected.isEmpty()) {
        if (messages && message_) message_(selectMessage);
        return false;
    }
    if (platform::IsDirectoryEntry(selected.toStdString())) {
        Enter(selected);
        return false;
    }
    stored = platform::JoinPath(CurrentDirectory(), selected.toStdString());
    return true;
}

// The list and the mask are enabled separately.
void DirectoryList::SetEnabled(bool listEnabled, bool maskEnabled) {
    list_->setEnabled(listEnabled);
    mask_->setEnabled(maskEnabled);
}

}  // namespace pixmill::dialogs
