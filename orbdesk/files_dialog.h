// "In - Out Files" (IN_OUT_FILES): input files from a directory listing, the output format, the
// output directory and name or mask, and the format's options. OK hands the selection to the
// shell's batch (command 801 to the owner window) before the dialog's run returns.
//
// Controls carry their old identifiers as object names: 502 input field, 501 input directory,
// 503 input list, 605 format list, 701 "Select Options", 602 output field, 601 output
// directory, 604 output list, 202 "Select All", 201 "De-Select All", 302 OK, 301 Cancel.
#pragma once

#include <QDialog>
#include <QLabel>

#include <string>

#include "orbdesk/shell.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace orbdesk {

// A directory shown in one line, shortened in its middle when it does not fit; text() keeps
// the whole path.
class PathLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class InOutFilesDialog : public QDialog {
public:
    InOutFilesDialog(ShellState& state, QWidget* parent = nullptr);

    // The end result (1 in all cases once ended).
    void reject() override;  // the close box and Escape act as Cancel

private:
    struct Side {
        QLineEdit* field = nullptr;
        PathLabel* directoryText = nullptr;
        QListWidget* list = nullptr;
        std::string* mask = nullptr;
        std::string* directory = nullptr;
        bool output = false;
    };

    QWidget* buildSide(Side& side, bool output);
    bool listSide(Side& side, const std::string& directoryPart, const std::string& mask);
    void fieldChanged(Side& side);
    void setField(QLineEdit* field, const QString& text);
    void inputSelectionChanged();
    const QListWidgetItem* pickedInput() const;
    void previewPicked();
    void inputDoubleClicked(const QString& name, bool directory);
    void outputDoubleClicked(const QString& name, bool directory);
    void formatPicked();
    void selectOptions();
    void selectAll(bool select);
    void ok();
    void cancel();
    int typeFromList() const;

    ShellState& state_;
    Side input_, output_;
    QComboBox* formats_ = nullptr;
    bool settingField_ = false;
    bool previewQueued_ = false;
};

}  // namespace orbdesk
