/*
 * Runs the modal "In - Out Files" dialog over a ShellState that it edits in place. Each Side
 * points at the state's mask and directory strings, so listing and typing write straight back to
 * the shell. Typing a wildcard into a field splits it into a directory part and a mask and relists
 * that side through listSide, which also moves the side's directory; double-clicks reach the same
 * path by writing text into the field from a queued call. OK gathers the selected files into
 * state_.selection, ends the dialog and sends the batch command to the main window.
 */
#include "orbdesk/files_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <new>
#include <system_error>

#include "pixmill/front/dialogs/option_dialogs.h"
#include "pixmill/pixmill.h"
#include "platform/dirlist.h"

namespace orbdesk {
namespace {

// Item data saying whether a row is a real directory; set in listSide and read wherever files must
// be told from directories.
constexpr int kDirectoryRole = Qt::UserRole + 1;

bool hasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// The option dialog of each output type; none for CLUT 3 and for types outside the table.
const char* optionTemplateFor(int type) {
    // Any type without a case, such as 11, gives null, and selectOptions then shows its "No
    // options" message instead of a dialog.
    switch (type) {
        case 1: return "SCALE_OPT";
        case 2: return "CUTRGB_OPT";
        case 3: return "R555_OPTS";
        case 4: return "DYUV_OPTS";
        case 5: return "DYUOVL_OPT";
        case 6: return "TGA_OPTS";
        case 7: case 8: case 9: case 10: case 13: case 14: case 15: case 16: return "FCLUT_OPT";
        case 12: return "RL7_OPT";
        default: return nullptr;
    }
}

// The numeric id becomes the object name; auto-default is off so that only the OK button, made
// default below, answers Enter.
QPushButton* button(QWidget* parent, int id, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
}

// An empty directory becomes "/", and "a" becomes "a/", while "a/" stays as it is.
std::string withSlash(std::string directory) {
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory;
}

}  // namespace

// Only the width is lowered, to 40, so the label can shrink and paintEvent elides the rest.
QSize PathLabel::minimumSizeHint() const { return QSize(40, QLabel::minimumSizeHint().height()); }

// Only the elided form is drawn; the stored text stays whole, and listSide puts it in the tooltip
// too.
void PathLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
}

InOutFilesDialog::InOutFilesDialog(ShellState& state, QWidget* parent) : QDialog(parent), state_(state) {
    setObjectName(QStringLiteral("IN_OUT_FILES"));
    setWindowTitle(QStringLiteral("In - Out Files"));
    setModal(true);

    // From here on, the sides read and write the shell's own strings, so changes outlive the
    // dialog even after Cancel.
    input_.mask = &state_.inputMask;
    input_.directory = &state_.inputDirectory;
    output_.mask = &state_.outputMask;
    output_.directory = &state_.outputDirectory;
    output_.output = true;

    auto* inputBox = new QGroupBox(QStringLiteral("Input"), this);
    auto* outputBox = new QGroupBox(QStringLiteral("Output"), this);
    auto* inputLayout = new QVBoxLayout(inputBox);
    auto* outputLayout = new QVBoxLayout(outputBox);

    // Input side: field, directory, list, and the two selection buttons under it.
    inputLayout->addWidget(buildSide(input_, false));
    auto* selectRow = new QHBoxLayout;
    QPushButton* selectAll = button(this, 202, QStringLiteral("Select All"));
    QPushButton* deselectAll = button(this, 201, QStringLiteral("De-Select All"));
    selectRow->addWidget(selectAll);
    selectRow->addWidget(deselectAll);
    selectRow->addStretch(1);
    inputLayout->addLayout(selectRow);

    // Output side: the format and its options above the field, directory and list.
    auto* formatRow = new QGridLayout;
    formats_ = new QComboBox(this);
    formats_->setObjectName(QStringLiteral("605"));
    QPushButton* options = button(this, 701, QStringLiteral("Select Options"));
    auto* formatLabel = new QLabel(QStringLiteral("Output &format:"), this);
    formatLabel->setBuddy(formats_);
    formatRow->addWidget(formatLabel, 0, 0);
    formatRow->addWidget(formats_, 0, 1);
    formatRow->addWidget(options, 0, 2);
    formatRow->setColumnStretch(1, 1);
    outputLayout->addLayout(formatRow);
    outputLayout->addWidget(buildSide(output_, true));

    auto* sides = new QHBoxLayout;
    sides->addWidget(inputBox, 1);
    sides->addWidget(outputBox, 1);

    QPushButton* okButton = button(this, 302, QStringLiteral("OK"));
    QPushButton* cancelButton = button(this, 301, QStringLiteral("Cancel"));
    okButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides, 1);
    layout->addLayout(buttons);

    // Initialisation: both sides listed from the kept masks and directories, then the formats.
    setField(input_.field, QString::fromStdString(state_.inputMask));
    // An empty directory part lists the mask in the side's kept directory, or in the process's
    // current directory when that is empty.
    listSide(input_, {}, state_.inputMask);
    setField(output_.field, QString::fromStdString(state_.outputMask));
    listSide(output_, {}, state_.outputMask);

    // Types 1 to 16 except CLUT 3, which has no route; the list shows them sorted.
    std::vector<QString> names;
    // state_.formats is indexed by type, so entries 1 to 16 are read, skipping 11.
    for (int type = 1; type <= 16; ++type)
        if (type != 11) names.push_back(QString::fromStdString(state_.formats[type].name));
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    for (const QString& name : names) formats_->addItem(name);
    {
        // Blocked so that showing the kept type sends no change signal from the list.
        const QSignalBlocker quiet(formats_);
        formats_->setCurrentIndex(formats_->findText(QString::fromStdString(state_.formats[state_.outputType].name)));
    }
    // The kept type is read back from what the list now shows, so the state and the list agree.
    state_.outputType = typeFromList();

    // setText calls from the double-click handlers reach fieldChanged through these connections,
    // but setField's do not, because it blocks them.
    connect(input_.field, &QLineEdit::textChanged, this, [this] { fieldChanged(input_); });
    connect(output_.field, &QLineEdit::textChanged, this, [this] { fieldChanged(output_); });
    connect(input_.list, &QListWidget::itemSelectionChanged, this, [this] { inputSelectionChanged(); });
    // A double-click relists the list it came from: the listing is changed once the list has
    // finished with the click.
    connect(input_.list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const QString name = item->text();
        const bool directory = item->data(kDirectoryRole).toBool();
        // The name and kind are copied by value, because relisting clears the list and deletes the
        // item before the queued call could use it.
        QMetaObject::invokeMethod(this, [this, name, directory] { inputDoubleClicked(name, directory); },
                                  Qt::QueuedConnection);
    });
    connect(output_.list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const QString name = item->text();
        const bool directory = item->data(kDirectoryRole).toBool();
        QMetaObject::invokeMethod(this, [this, name, directory] { outputDoubleClicked(name, directory); },
                                  Qt::QueuedConnection);
    });
    // activated fires only for a choice made by the user, so the setCurrentIndex above does not
    // reset the output mask.
    connect(formats_, &QComboBox::activated, this, [this] { formatPicked(); });
    connect(options, &QPushButton::clicked, this, [this] { selectOptions(); });
    connect(selectAll, &QPushButton::clicked, this, [this] { this->selectAll(true); });
    connect(deselectAll, &QPushButton::clicked, this, [this] { this->selectAll(false); });
    connect(okButton, &QPushButton::clicked, this, [this] { ok(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });

    // The dialog starts at no less than 640 by 420.
    resize(sizeHint().expandedTo(QSize(640, 420)));
}

QWidget* InOutFilesDialog::buildSide(Side& side, bool output) {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    side.field = new QLineEdit(box);
    side.field->setObjectName(QString::number(output ? 602 : 502));
    side.directoryText = new PathLabel(box);
    side.directoryText->setObjectName(QString::number(output ? 601 : 501));
    side.list = new QListWidget(box);
    side.list->setObjectName(QString::number(output ? 604 : 503));
    // Many input files can be picked for the batch, but only one output name.
    side.list->setSelectionMode(output ? QAbstractItemView::SingleSelection : QAbstractItemView::MultiSelection);
    // Tall enough for about twelve rows in the list's font.
    side.list->setMinimumHeight(side.list->fontMetrics().height() * 12);
    auto* fieldLabel = new QLabel(output ? QStringLiteral("Output &file:") : QStringLiteral("&Input File:"), box);
    fieldLabel->setBuddy(side.field);
    grid->addWidget(fieldLabel, 0, 0);
    grid->addWidget(side.field, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Files in:"), box), 1, 0);
    grid->addWidget(side.directoryText, 1, 1);
    grid->addWidget(side.list, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    return box;
}

// Lists the directory part (absolute, or empty for the side's directory) with the mask: files
// first, then the parent and the subdirectories in brackets. The side's directory follows the
// listing. The program's working directory is left alone: each side keeps its own.
bool InOutFilesDialog::listSide(Side& side, const std::string& directoryPart, const std::string& mask) {
    // If current_path fails, the error code leaves base as an empty string.
    std::string base = *side.directory;
    if (base.empty()) {
        std::error_code ec;
        base = std::filesystem::current_path(ec).string();
    }
    const std::optional<platform::DirectoryListing> listing =
        platform::ListDirectory(directoryPart.empty() ? mask : withSlash(directoryPart) + mask, base);
    // On a failed listing the list, label, field and kept directory are all left as they were.
    if (!listing) return false;
    side.list->clear();
    for (const std::string& entry : listing->entries) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry), side.list);
        // A file may be called "[x]": only a real directory is a directory entry.
        std::error_code ec;
        const bool directory =
            platform::IsDirectoryEntry(entry) &&
            std::filesystem::is_directory(platform::JoinPath(listing->directory, platform::DirectoryEntryName(entry)), ec);
        item->setData(kDirectoryRole, directory);
    }
    side.directoryText->setText(QString::fromStdString(listing->directory));
    side.directoryText->setToolTip(side.directoryText->text());
    *side.directory = withSlash(listing->directory);
    if (side.field->text().toStdString() != mask) setField(side.field, QString::fromStdString(mask));
    return true;
}

void InOutFilesDialog::setField(QLineEdit* field, const QString& text) {
    // Showing the mask that was just listed needs no second listing.
    const QSignalBlocker quiet(field);
    field->setText(text);
}

void InOutFilesDialog::fieldChanged(Side& side) {
    const std::string text = side.field->text().toStdString();
    // A plain name lists nothing: on the output side it stays in the field and becomes the output
    // pattern when OK is pressed.
    if (!hasWildcard(text)) return;
    const std::size_t slash = text.find_last_of('/');
    std::string directoryPart = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    const std::string mask = slash == std::string::npos ? text : text.substr(slash + 1);
    *side.mask = mask;
    // A relative part is taken from the side's directory, e.g. "pics/" under "/home/x/" becomes
    // "/home/x/pics/".
    if (!directoryPart.empty() && directoryPart[0] != '/') directoryPart = *side.directory + directoryPart;
    if (side.output) {
        const std::size_t dot = mask.find('.');
        // The extension follows the first dot, and only when it has no wildcard: "*.D" remembers
        // "D", while "*.*" and "*" change nothing.
        if (dot != std::string::npos && !hasWildcard(mask.substr(dot + 1)))
            state_.rememberedExtension = mask.substr(dot + 1);
    }
    listSide(side, directoryPart, mask);
}

void InOutFilesDialog::inputSelectionChanged() {
    // Only files can be selected.
    const QSignalBlocker quiet(input_.list);
    for (int i = 0; i < input_.list->count(); ++i) {
        QListWidgetItem* item = input_.list->item(i);
        if (item->isSelected() && item->data(kDirectoryRole).toBool()) item->setSelected(false);
    }
    previewPicked();
}

// The file last clicked when it is selected, or else the first one selected; null for none.
const QListWidgetItem* InOutFilesDialog::pickedInput() const {
    const auto isPickedFile = [](const QListWidgetItem* item) {
        return item && item->isSelected() && !item->data(kDirectoryRole).toBool();
    };
    const QListWidgetItem* picked = input_.list->currentItem();
    // The loop runs only while no selected file has been found, taking rows from the top; with row
    // 5 current but unselected and rows 2 and 7 selected, row 2 is returned.
    for (int i = 0; i < input_.list->count() && !isPickedFile(picked); ++i) picked = input_.list->item(i);
    return isPickedFile(picked) ? picked : nullptr;
}

// Decoding runs the tools, whose pump may come back here: the preview waits until the list has
// finished its signal, and a burst of changes is previewed once.
void InOutFilesDialog::previewPicked() {
    // Further changes before the queued call runs add no second preview.
    if (previewQueued_) return;
    previewQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        previewQueued_ = false;
        // The picked file is looked up when the call runs, so the preview follows the latest
        // selection.
        if (const QListWidgetItem* picked = pickedInput())
            ShowPreview(PreviewSlot::Input, state_.inputDirectory + picked->text().toStdString());
    }, Qt::QueuedConnection);
}

void InOutFilesDialog::inputDoubleClicked(const QString& name, bool directory) {
    if (!directory) {
        // The file's name goes into the field; without a wildcard that lists nothing anew, and
        // the output side stays as it was.
        input_.field->setText(name);
        return;
    }
    const QString sub = QString::fromStdString(platform::DirectoryEntryName(name.toStdString()));
    // Both sides move into the directory, taken from where the input side is now.
    state_.outputDirectory = state_.inputDirectory;
    // Joining the name, a slash and the kept mask gives a text with a wildcard, so fieldChanged
    // relists the side.
    input_.field->setText(sub + '/' + QString::fromStdString(state_.inputMask));
    output_.field->setText(sub + '/' + QString::fromStdString(state_.outputMask));
    input_.field->selectAll();
    output_.field->selectAll();
}

void InOutFilesDialog::outputDoubleClicked(const QString& name, bool directory) {
    if (directory) {
        const QString sub = QString::fromStdString(platform::DirectoryEntryName(name.toStdString()));
        output_.field->setText(sub + '/' + QString::fromStdString(state_.outputMask));
    } else {
        output_.field->setText(name);  // used as the output name
    }
}

int InOutFilesDialog::typeFromList() const {
    // Only the first 40 characters of the shown name are looked up.
    return OutputTypeFromName(state_, formats_->currentText().left(40).toStdString());
}

void InOutFilesDialog::formatPicked() {
    state_.outputType = typeFromList();
    SET_OPTION_STRUCTURE(static_cast<int16_t>(state_.outputType));
    output_.field->setEnabled(true);
    // The clamp keeps the index within entries 0 to 16. Setting the field then goes through
    // fieldChanged, which relists the output side with the new mask and remembers its extension.
    state_.outputMask = "*." + state_.formats[std::clamp(state_.outputType, 0, 16)].extension;
    output_.field->setText(QString::fromStdString(state_.outputMask));
}

void InOutFilesDialog::selectOptions() {
    const char* templateName = optionTemplateFor(state_.outputType);
    if (!templateName) {
        QWidget* focus = QApplication::focusWidget();
        // The message box is shown over the window that has the focus, or over this dialog when
        // nothing has it.
        pixmill::dialogs::ShowMessageBox(focus ? focus->window() : this, QString(),
                                         QStringLiteral("No options for current output format"));
        return;
    }
    pixmill::dialogs::DialogBoxParam(templateName, this, 1);
}

void InOutFilesDialog::selectAll(bool select) {
    // Blocked so that inputSelectionChanged is not run for each row; one preview is queued after
    // the loop.
    const QSignalBlocker quiet(input_.list);
    for (int i = 0; i < input_.list->count(); ++i) {
        QListWidgetItem* item = input_.list->item(i);
        if (!item->data(kDirectoryRole).toBool()) item->setSelected(select);
    }
    previewPicked();
}

void InOutFilesDialog::ok() {
    state_.outputType = typeFromList();
    state_.outputPattern = output_.field->text().toStdString();
    std::vector<std::string> names;
    try {
        for (int i = 0; i < input_.list->count(); ++i) {
            const QListWidgetItem* item = input_.list->item(i);
            // Names are taken in list order, and only for selected rows that are files.
            if (item->isSelected() && !item->data(kDirectoryRole).toBool()) names.push_back(item->text().toStdString());
        }
    } catch (const std::bad_alloc&) {
        pixmill::dialogs::ShowMessageBox(this, QString(),
                                         QStringLiteral("Error allocating memory to hold selected files\nSelect fewer files."));
        return;
    }
    if (names.empty()) {
        pixmill::dialogs::ShowMessageBox(this, QString(), QStringLiteral("No Input File Selected"));
        return;
    }
    state_.selection = std::move(names);
    // The dialog ends with 1 before the command is sent, and the selection is cleared once the
    // send returns, so it is filled only for that call.
    done(1);
    platform::SendMessage(state_.mainWindow, platform::WM_COMMAND, kCmdRunBatch, 0);
    state_.selection.clear();
}

void InOutFilesDialog::cancel() {
    state_.selection.clear();
    // Cancel also ends with 1; an empty selection is what tells it apart from OK.
    done(1);
}

void InOutFilesDialog::reject() { cancel(); }

}  // namespace orbdesk
