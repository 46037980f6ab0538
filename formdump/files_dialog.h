// The "In - Out Files" dialog (IN_OUT_FILES): a mask, the directory it lists, a list of the
// matching files where several can be picked, and Select All / De-Select All.
//
// Controls carry their identifiers as object names: 102 "Input File", 113 the mask, 111
// "Files in:", 142 the directory, 141 the list, 130 "O.K.", 128 "Cancel", 133 "Select All",
// 125 "De-Select All".
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace formdump {

// What the dialog reads and changes of the program's state.
struct FileChoice {
    std::string& inputDirectory;  // ends with "/"
    std::string& inputMask;
    std::vector<std::string>& selection;
};

class InOutFilesDialog : public QDialog {
public:
    InOutFilesDialog(FileChoice choice, QWidget* owner);

    // Lists a path specification (an optional directory part, relative to the input directory,
    // and a mask). On success the directory becomes the input directory; false, with nothing
    // changed, when it cannot be read.
    bool listSpec(const std::string& spec);

    void accept() override;  // O.K.
    void reject() override;  // Cancel (also Escape and closing the dialog)

private:
    void maskEdited(const QString& text);
    void selectionChanged();
    void selectAll(bool select);

    FileChoice choice_;
    QLineEdit* mask_;
    QLabel* directory_;
    QListWidget* list_;
};

}  // namespace formdump
