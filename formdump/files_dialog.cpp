#include "formdump/files_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "formdump/program.h"
#include "platform/dirlist.h"

namespace formdump {
namespace {

// Each list entry knows whether it names a file or a directory, so a file whose name happens to
// be bracketed is still a file.
constexpr int kIsDirectoryRole = Qt::UserRole + 1;

QString idName(int id) { return QString::number(id); }

QPushButton* makeButton(QWidget* parent, int id, const char* text) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(idName(id));
    button->setAutoDefault(false);
    return button;
}

// "[..]" and "[name]" of a real directory; a file may be called "[name]" too.
bool isDirectoryEntry(const std::string& directory, const std::string& entry) {
    if (!platform::IsDirectoryEntry(entry)) return false;
    const std::string name = platform::DirectoryEntryName(entry);
    std::error_code error;
    return name == ".." || std::filesystem::is_directory(platform::JoinPath(directory, name), error);
}

}  // namespace

InOutFilesDialog::InOutFilesDialog(FileChoice choice, QWidget* owner)
    : QDialog(owner), choice_(choice), mask_(new QLineEdit(this)), directory_(new QLabel(this)),
      list_(new QListWidget(this)) {
    setObjectName("IN_OUT_FILES");
    setWindowTitle("In - Out Files");
    setModal(true);

    auto* inputLabel = new QLabel("Input File", this);
    inputLabel->setObjectName(idName(102));
    auto* filesIn = new QLabel("Files in:", this);
    filesIn->setObjectName(idName(111));
    // Linux names are case-sensitive: the mask field keeps what is typed (the mask itself is
    // matched without regard to case).
    mask_->setObjectName(idName(113));
    mask_->setMaxLength(128);
    directory_->setObjectName(idName(142));
    directory_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    directory_->setMinimumWidth(320);
    // A long path is cut at the right rather than widening the dialog; the tooltip has it all.
    directory_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    list_->setObjectName(idName(141));
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    list_->setMinimumSize(320, 260);

    QPushButton* ok = makeButton(this, 130, "O.K.");
    ok->setDefault(true);
    QPushButton* cancel = makeButton(this, 128, "Cancel");
    QPushButton* all = makeButton(this, 133, "Select All");
    QPushButton* none = makeButton(this, 125, "De-Select All");

    auto* fields = new QGridLayout;
    fields->addWidget(inputLabel, 0, 0);
    fields->addWidget(mask_, 0, 1);
    fields->addWidget(filesIn, 1, 0);
    fields->addWidget(directory_, 1, 1);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addSpacing(12);
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch(1);

    auto* listRow = new QHBoxLayout;
    listRow->addWidget(list_, 1);
    listRow->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(listRow, 1);

    connect(ok, &QPushButton::clicked, this, &InOutFilesDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &InOutFilesDialog::reject);
    connect(all, &QPushButton::clicked, this, [this] { selectAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { selectAll(false); });
    connect(mask_, &QLineEdit::textChanged, this, &InOutFilesDialog::maskEdited);
    connect(list_, &QListWidget::itemSelectionChanged, this, &InOutFilesDialog::selectionChanged);

    // The stored mask, listed in the input directory.
    {
        const QSignalBlocker block(mask_);
        mask_->setText(QString::fromStdString(choice_.inputMask));
    }
    if (!listSpec(choice_.inputDirectory + choice_.inputMask))
        directory_->setText(QString::fromStdString(choice_.inputDirectory));
}

bool InOutFilesDialog::listSpec(const std::string& spec) {
    const std::optional<platform::DirectoryListing> listing =
        platform::ListDirectory(spec, choice_.inputDirectory);
    if (!listing) return false;
    const std::size_t slash = spec.rfind('/');
    const bool hadDirectory = slash != std::string::npos;

    const QSignalBlocker blockList(list_);
    list_->clear();
    for (const std::string& entry : listing->entries) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry), list_);
        item->setData(kIsDirectoryRole, isDirectoryEntry(listing->directory, entry));
    }

    choice_.inputDirectory = listing->directory;
    if (choice_.inputDirectory.empty() || choice_.inputDirectory.back() != '/') choice_.inputDirectory += '/';
    choice_.inputMask = listing->mask;
    directory_->setText(QString::fromStdString(listing->directory));
    directory_->setToolTip(directory_->text());
    if (hadDirectory) {
        // The directory part is now the input directory: the field keeps the mask alone, so
        // what it shows is read against the directory the dialog shows.
        const QSignalBlocker blockMask(mask_);
        mask_->setText(QString::fromStdString(listing->mask));
    }
    return true;
}

void InOutFilesDialog::maskEdited(const QString& text) {
    if (!text.contains(QLatin1Char('*')) && !text.contains(QLatin1Char('?'))) return;
    listSpec(text.toStdString());
}

void InOutFilesDialog::selectionChanged() {
    QListWidgetItem* item = list_->currentItem();
    if (!item || !item->isSelected() || !item->data(kIsDirectoryRole).toBool()) return;
    // A single click enters a directory. The list is refilled once the click is over.
    const std::string name = platform::DirectoryEntryName(item->text().toStdString());
    QTimer::singleShot(0, this, [this, name] {
        if (listSpec(name + "/*.*")) {
            mask_->setFocus();
            mask_->selectAll();
        }
    });
}

void InOutFilesDialog::selectAll(bool select) {
    // Every file entry: the directories follow the files.
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        if (item->data(kIsDirectoryRole).toBool()) break;
        const QSignalBlocker block(list_);
        item->setSelected(select);
    }
}

void InOutFilesDialog::accept() {
    std::vector<std::string> picked;
    int count = 0;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        if (!item->isSelected()) continue;
        ++count;
        if (!item->data(kIsDirectoryRole).toBool()) picked.push_back(item->text().toStdString());
    }
    if (count > kMaxSelection) {
        ShowMessage(this, QString(), "Too many files selected");
        return;
    }
    choice_.selection = std::move(picked);
    if (choice_.selection.empty()) {
        ShowMessage(this, QString(), "No Input File Selected");
        return;
    }
    QDialog::accept();
}

void InOutFilesDialog::reject() {
    choice_.selection.clear();
    QDialog::reject();
}

}  // namespace formdump
